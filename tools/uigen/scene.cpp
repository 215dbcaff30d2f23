// The "MainManu" scene: a lit showroom with the buses on a turntable, and one
// canvas with the main panel, the garage with its customisation card, the mode
// and level selection and the loading panel. Positions are in a 1280 x 720
// reference canvas; the palette is the one below.

#include <nlohmann/json.hpp>

#include "tools/common/layout.h"
#include "tools/common/scene_json.h"
#include "tools/uigen/uigen.h"

namespace uigen {

namespace {

using J = nlohmann::ordered_json;

// Palette.
const char* kNight = "#0B132B";
const char* kPanel = "#1C2541";
// The panel colour with alpha EE, 238 of 255, so about 93 percent opaque. The two are separate
// strings, so a new panel colour has to be entered in both.
const char* kPanelAlpha = "#1C2541EE";
const char* kCard = "#3A506B";
const char* kAccent = "#FCA311";
const char* kGo = "#2EC4B6";
const char* kAd = "#4EA8DE";
const char* kDanger = "#E63946";
// Dark ink for captions on the bright fills such as kGo, kAccent and kAd; kText is its light
// counterpart for the dark panels and cards.
const char* kInk = "#10131C";
const char* kText = "#F4F6FB";
const char* kMuted = "#AAB4CF";

const std::string kUi = "textures/menu/";

J v2(float x, float y) { return J::array({x, y}); }
// JSON numbers are stored as double, so a float is widened first and the file shows its rounding:
// 0.1f is written as 0.10000000149011612. Harmless to a reader, but changing a literal's type
// changes the generated text.
J v3(float x, float y, float z) { return J::array({x, y, z}); }

// A rectangle relative to its parent: the two anchors are fractions of the parent, pos moves the
// pivot away from them in canvas units with y up, and size is added to the span between the
// anchors. Callers fill it with positional braces, so the field order must stay as it is.
struct Place {
  J aMin = v2(0.5f, 0.5f), aMax = v2(0.5f, 0.5f), pivot = v2(0.5f, 0.5f), pos = v2(0, 0), size = v2(100, 100);
};
// Uses one point as both anchors and as the pivot, so x and y are margins from that corner or
// edge. at(0, 1, 24, -22, 230, 60) puts the top left corner 24 right of and 22 below the parent's
// top left corner.
Place at(float ax, float ay, float x, float y, float w, float h) {
  return {v2(ax, ay), v2(ax, ay), v2(ax, ay), v2(x, y), v2(w, h)};
}
// With both anchors at the parent's corners, size is what to take off and pos re-centres the rest.
// stretch(60, 18, 0, 4) gives pos (21, 2) and size (-78, -4): in a parent 230 wide the child runs
// from 60 to 212, which is 18 short of the right edge.
Place stretch(float l = 0, float r = 0, float t = 0, float b = 0) {
  // Offsets inward from each edge.
  return {v2(0, 0), v2(1, 1), v2(0.5f, 0.5f), v2((l - r) / 2, (b - t) / 2), v2(-(l + r), -(t + b))};
}

J rt(const Place& p) { return tools::rect(p.aMin, p.aMax, p.pivot, p.pos, p.size); }
/// Gives `o` the place `p` while the screen is taller than wide, drawn `scale` times
/// larger (a panel stretched over its parent still covers it); a grid takes `columns`.
J portrait(J o, const Place& p, float scale = 1, int columns = -1) {
  // The placement is appended, never put in front, so the landscape rect stays the first
  // component. o must already have its components array, as the results of ui() and node() do. It
  // is a copy, so a caller that passes a named value has to use the returned one.
  o["components"].push_back(tools::portraitPlacement(rt(p), scale, columns));
  return o;
}
// In portrait the canvas is 1280 units wide; the main menu's widgets are drawn this
// much larger there, so a 720-pixel-wide phone shows them at touch size.
constexpr float kPortraitScale = 1.6f;
// 800 units: drawn 1.6 times larger, this width fills the 1280 units of the upright canvas.
// Children of a panel scaled this way are laid out in these smaller units.
constexpr float kPortraitWidth = 1280 / kPortraitScale;

// raycast is off by default so that glyphs and other decoration do not take the press meant for
// the button beneath. Without a sprite name the key is left out, which gives a plain or, with a
// clear colour, an invisible rectangle.
J image(const char* color, const std::string& sprite = "", bool raycast = false) {
  J j = {{"type", "Image"}, {"color", color}, {"raycastTarget", raycast}};
  if (!sprite.empty()) j["sprite"] = kUi + sprite;
  return j;
}
// Text does not take presses, so a caption cannot block its button, and it may overflow its
// rectangle, so the rectangle places the text without cutting it.
J text(const std::string& t, int size, const char* color = kText, const char* align = "MiddleCenter") {
  return {{"type", "Text"}, {"text", t}, {"fontSize", size}, {"color", color}, {"alignment", align},
          {"raycastTarget", false}, {"horizontalOverflow", "Overflow"}};
}
// A null arg means the call has no argument and leaves the key out. false is not null, so show(id,
// false) still writes its argument, and so would 0 or an empty string.
J bindTo(const std::string& id, const std::string& call, J arg = nullptr) {
  J b = {{"target", tools::refTo(id)}, {"call", call}};
  if (!arg.is_null()) b["arg"] = arg;
  return b;
}
J show(const std::string& id, bool on) { return bindTo(id, "SetActive", on); }
J button(J bindings) {
  return {{"type", "Button"}, {"onClick", std::move(bindings)}, {"pressedColor", "#C8CCD8"}};
}

// Writes id, active and children only when they differ from the defaults of no id, active and no
// children. ordered_json keeps the order of insertion, so the order of these statements is the
// order of the keys in the scene file.
J node(const std::string& name, J components, J children = J::array(), const std::string& id = "", bool active = true) {
  J o = {{"name", name}};
  if (!id.empty()) o["id"] = id;
  if (!active) o["active"] = false;
  o["components"] = std::move(components);
  if (!children.empty()) o["children"] = std::move(children);
  return o;
}
// The rect goes in front of the given components, so for any element made here components[0] is
// the rect and the caller's first component is components[1]. levelPanel() relies on this when it
// adjusts its marks. comps must be an array, though it may be empty.
J ui(const std::string& name, const Place& p, J comps = J::array(), J children = J::array(), const std::string& id = "",
     bool active = true) {
  comps.insert(comps.begin(), rt(p));
  return node(name, std::move(comps), std::move(children), id, active);
}
J label(const std::string& name, const Place& p, const std::string& t, int size, const char* color = kText,
        const char* align = "MiddleCenter", const std::string& id = "") {
  return ui(name, p, J::array({text(t, size, color, align)}), J::array(), id);
}

/// A coloured button with an optional glyph on its left and a caption.
J action(const std::string& name, const Place& p, const char* color, const std::string& caption, const std::string& icon,
         J bindings, const char* ink = kText, int size = 30, const std::string& id = "", const std::string& textId = "",
         bool active = true) {
  J kids = J::array();
  // The height is read back from the place, and glyph and caption scale with it: a button 72 high
  // gets a 36 unit glyph that starts 21.6 from the left edge, and its caption area begins at 43.2.
  // Without an icon the caption is centred over the full width.
  float h = p.size[1].get<float>();
  // Coloured pictures keep their colours; white glyphs take the caption's.
  const char* tint = icon == "coin.png" ? "#FFFFFF" : ink;
  if (!icon.empty()) kids.push_back(ui("Glyph", at(0, 0.5f, h * 0.3f, 2, h * 0.5f, h * 0.5f), J::array({image(tint, icon)})));
  J cap = ui("Text", stretch(icon.empty() ? 0 : h * 0.6f, 0, 0, 6), J::array({text(caption, size, ink)}), J::array(), textId);
  kids.push_back(cap);
  // The background picture takes the raycast for the whole button; the glyph and caption above it
  // let presses through. id goes on the button and textId on its caption, so code can address the
  // two separately.
  return ui(name, p, J::array({image(color, "button.png", true), button(std::move(bindings))}), kids, id, active);
}

/// A round button with a glyph.
J roundButton(const std::string& name, const Place& p, const char* color, const std::string& icon, J bindings,
              const char* ink = kText) {
  // The width alone sets the glyph size, so the place should be square: a button of 64 by 64 gets
  // a glyph of 32 by 32.
  float s = p.size[0].get<float>();
  return ui(name, p, J::array({image(color, "circle.png", true), button(std::move(bindings))}),
            J::array({ui("Glyph", at(0.5f, 0.5f, 0, 0, s * 0.5f, s * 0.5f), J::array({image(ink, icon)}))}));
}

/// The "chosen" mark of a choice button: an underline in the accent colour,
/// or for an option card a check in its corner. Hidden until code shows it.
J underline(float width) {
  // The bar hangs 7 units below the parent's lower edge and is 9 high, so 2 units of it overlap
  // the parent. It has no id because it is repeated on many buttons; the name "chosen" is shared
  // with checkMark().
  return ui("chosen", at(0.5f, 0, 0, -7, width, 9), J::array({image(kAccent, "pill.png")}), J::array(), "", false);
}
// Sits in the top left corner, opposite the lock that optionButton() puts in the top right, so one
// card can show both.
J checkMark() {
  return ui("chosen", at(0, 1, 4, -4, 34, 34), J::array({image(kAccent, "circle.png")}),
            J::array({ui("Glyph", at(0.5f, 0.5f, 0, 0, 26, 26), J::array({image(kInk, "icon_check.png")}))}), "", false);
}
/// A short note for the player, hidden until code shows it.
J message(const std::string& id, const Place& p) {
  // The id belongs to the pill, not to the text, so switching that id on or off shows or hides the
  // note as a whole. The text starts empty and is found as the child named "Text".
  return ui("Message", p, J::array({image("#0B132BEE", "pill.png")}),
            J::array({label("Text", stretch(16, 16, 0, 4), "", 22, kAccent)}), id, false);
}

/// The coin balance: a dark pill with the coin and a label the main menu fills.
J coinPill(const std::string& id, const Place& p) {
  // Unlike in message(), the id goes on the amount label, since that is the part that changes. The
  // label starts at 60 to clear the coin, which ends at 8 + 44 = 52. A new pill also needs its id
  // in the coinsTexts list in behaviours().
  return ui("Coins", p, J::array({image("#0B132BCC", "pill.png")}),
            J::array({ui("Coin", at(0, 0.5f, 8, 2, 44, 44), J::array({image("#FFFFFF", "coin.png")})),
                      label("Amount", stretch(60, 18, 0, 4), "0", 28, kText, "MiddleRight", id)}));
}

// A null left or right leaves that side empty, as the mode panel does on the right. The bar spans
// the parent's width and is 86 high from the top edge, so panel content has to start below that.
J topBar(const std::string& title, J left, J right) {
  J kids = J::array({label("Title", stretch(0, 0, 0, 0), title, 36, kText)});
  if (!left.is_null()) kids.push_back(left);
  if (!right.is_null()) kids.push_back(right);
  return ui("Top Bar", {v2(0, 1), v2(1, 1), v2(0.5f, 1), v2(0, 0), v2(0, 86)}, J::array({image(kPanelAlpha)}), kids);
}

// --- the showroom -----------------------------------------------------------

J renderer(const char* primitive, const std::string& material) {
  return {{"type", "MeshRenderer"}, {"primitive", primitive}, {"materials", J::array({material})}};
}
// A null rot leaves the rotation out of the file. The material is a path that addScene() must also
// write, as nothing here checks that the two agree.
J part(const std::string& name, J pos, J scale, const char* primitive, const std::string& material, J rot = nullptr,
       const std::string& id = "") {
  J o = {{"name", name}};
  if (!id.empty()) o["id"] = id;
  o["position"] = pos;
  if (!rot.is_null()) o["rotation"] = rot;
  o["scale"] = scale;
  o["components"] = J::array({renderer(primitive, material)});
  return o;
}

// name becomes both the scene object's name and the catalogue's busName. paint is a file name
// under materials/menu/, and decker selects the taller body in busModel().
struct BusLook {
  std::string name, paint;
  float length, height;
  bool decker;
};

/// A bus on show: the shared bus model painted in the bus's colour, its
/// wheels, a flag on a short mast at the back and the two side stickers (the
/// garage dresses these with the chosen materials). Facing +Z, on the floor.
J busModel(const BusLook& b, const std::string& id, bool active) {
  const std::string m = "materials/menu/";
  // A double-decker is the same model stretched by 1.3 in height. What sits on the roof or sides
  // has to follow: the roof line moves from 3.21 to 4.173.
  float tall = b.decker ? 1.3f : 1.0f;
  float top = 3.21f * tall;
  J parts = J::array();
  // The stretch is on the Body node alone. The wheels, mast, flag and stickers are its siblings,
  // so they keep their own shape; under a scaled parent the wheels would turn oval.
  J body = {{"name", "Body"}, {"scale", v3(1, tall, 1)},
            {"components", J::array({{{"type", "MeshRenderer"}, {"mesh", "models/bus_body.glb"},
                                      {"materials", J::array({m + b.paint})}}})}};
  parts.push_back(body);
  // Six wheels: one axle at the front, at +3.6, and two at the back. Those on the negative x side
  // are turned by 180 degrees so that the same face of the model points outward on both sides.
  for (float x : {-1.32f, 1.32f})
    for (float z : {3.6f, -1.6f, -2.9f})
      parts.push_back({{"name", "Wheel"}, {"position", v3(x, 0.5f, z)}, {"rotation", v3(0, x < 0 ? 180.0f : 0.0f, 0)},
                       {"components", J::array({{{"type", "MeshRenderer"}, {"mesh", "models/bus_wheel.glb"}}})}});
  // The mast is centred half a unit above the roof line and the flag 0.3 higher still: 3.71 and
  // 4.01 on a single-deck bus, 4.673 and 4.973 on a double-decker.
  parts.push_back(part("Mast", v3(-0.9f, top + 0.5f, -5.4f), v3(0.06f, 0.5f, 0.06f), "Cylinder", m + "trim.json"));
  // A thin box, not a quad, so the flag shows from both sides as the turntable turns.
  parts.push_back(part("Back Flag", v3(-0.9f, top + 0.8f, -5.95f), v3(1.0f, 0.62f, 0.02f), "Box", m + "flag_sunrise.json",
                       v3(0, 90, 0), id + "Flag"));
  // Sticker height follows the stretched body: 1.55 on a single-deck bus, 2.015 on a
  // double-decker. The two quads are turned in opposite directions so that each faces away from
  // the bus. Their ids, such as bus1Right and bus1Left, are what catalogue() refers to.
  float sy = 1.55f * tall;
  parts.push_back(part("rightSticker", v3(1.67f, sy, -1.2f), v3(4.2f, 0.8f, 1), "Quad", m + "sticker_flames.json",
                       v3(0, -90, 0), id + "Right"));
  parts.push_back(part("leftSticker", v3(-1.67f, sy, -1.2f), v3(4.2f, 0.8f, 1), "Quad", m + "sticker_flames.json",
                       v3(0, 90, 0), id + "Left"));
  // The bus has no position, so it stands at the centre of its parent, the turntable. The rotation
  // sets only the angle at which it starts, since the parent's turning comes on top.
  J bus = {{"id", id}, {"name", b.name}};
  if (!active) bus["active"] = false;
  bus["rotation"] = v3(0, -115, 0);
  bus["children"] = parts;
  return bus;
}

// The index is the bus's identity: entry 0 becomes id bus1, and catalogue() reads its price and ad
// count from the same index. showroom() and catalogue() both loop to 4, so another bus means
// extending both loops and both number arrays as well.
const BusLook kBuses[] = {
    {"Bus1", "bus_yellow.json", 9.0f, 2.5f, false},
    {"Bus2", "bus_red.json", 10.0f, 2.6f, false},
    {"Bus3", "bus_blue.json", 11.0f, 2.7f, false},
    {"Bus4", "bus_green.json", 9.6f, 3.7f, true},
};

J showroom() {
  J objs = J::array();
  objs.push_back(node("Render Settings", J::array({{{"type", "SceneRenderSettings"},
                                                    {"ambientLight", v3(0.34f, 0.37f, 0.46f)},
                                                    {"fog", false}}})));
  J cam = {{"id", "camera"}, {"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", v3(0, 3.9f, -16.5f)},
           {"rotation", v3(9, 0, 0)},
           {"components", J::array({{{"type", "Camera"}, {"fieldOfView", 50}, {"farClipPlane", 200},
                                     {"clearFlags", "SolidColor"}, {"backgroundColor", v3(0.05f, 0.07f, 0.13f)}},
                                    // Upright, the bus is framed on the turntable's centre, above the side panel.
                                    {{"type", "PortraitPose"}, {"position", v3(-3.4f, 6.5f, -19.5f)},
                                     {"rotation", v3(14, 0, 0)}, {"fieldOfView", 50}}})}};
  objs.push_back(cam);
  objs.push_back({{"name", "Key Light"}, {"rotation", v3(42, -28, 0)},
                  {"components", J::array({{{"type", "Light"}, {"lightType", "Directional"}, {"intensity", 0.95},
                                            {"color", v3(1, 0.96f, 0.9f)}, {"shadows", "Soft"}}})}});
  objs.push_back({{"name", "Warm Lamp"}, {"position", v3(-9, 6, -4)},
                  {"components", J::array({{{"type", "Light"}, {"lightType", "Point"}, {"intensity", 1.6},
                                            {"range", 22}, {"color", v3(1, 0.72f, 0.45f)}}})}});
  objs.push_back({{"name", "Cool Lamp"}, {"position", v3(6, 5, -3)},
                  {"components", J::array({{{"type", "Light"}, {"lightType", "Point"}, {"intensity", 1.3},
                                            {"range", 20}, {"color", v3(0.5f, 0.7f, 1)}}})}});
  const std::string m = "materials/menu/";
  objs.push_back(part("Floor", v3(0, 0, 0), v3(8, 1, 6), "Plane", m + "floor.json"));
  objs.push_back(part("Back Wall", v3(0, 8, 16), v3(80, 16, 0.5f), "Box", m + "wall.json"));
  // Six strips at x = -20, -12, -4, 4, 12 and 20, just in front of the wall. They use the unlit
  // headlight material, so they look bright whatever the lamps do, but they light nothing
  // themselves.
  for (int i = 0; i < 6; ++i)
    objs.push_back(part("Wall Light", v3(-20 + float(i) * 8, 6.2f, 15.6f), v3(0.2f, 3.2f, 0.2f), "Box", m + "headlight.json"));
  objs.push_back(part("Skirting", v3(0, 0.4f, 15.6f), v3(80, 0.8f, 0.3f), "Box", m + "trim.json"));

  // The turntable sits left of centre, where the panels leave room for the bus.
  J buses = J::array();
  // The four buses share one spot on the turntable, so they are written hidden; with more than one
  // active they would stand inside each other. BusSelection is given them through the catalogue.
  for (int i = 0; i < 4; ++i) buses.push_back(busModel(kBuses[i], "bus" + std::to_string(i + 1), false));
  // The x of -3.4 is also the x of the camera's portrait pose, which is what centres the bus
  // upright. Moving the table means moving that pose too.
  J table = {{"name", "Turntable"}, {"position", v3(-3.4f, 0, 2)},
             {"components", J::array({{{"type", "Rotator"}, {"rotateAngle", v3(0, 1, 0)}, {"speed", 16}}})},
             {"children", J::array()}};
  table["children"].push_back(part("Platter", v3(0, 0.06f, 0), v3(13, 0.12f, 13), "Cylinder", m + "turntable.json"));
  // Wider than the platter, 13.6 against 13, and with a lower top, so just a thin band shows
  // around it. The unlit material makes that band look like a glowing edge.
  table["children"].push_back(part("Rim", v3(0, 0.02f, 0), v3(13.6f, 0.08f, 13.6f), "Cylinder", m + "headlight.json"));
  for (auto& b : buses) table["children"].push_back(b);
  objs.push_back(table);
  return objs;
}

// --- option lists and the catalogue ----------------------------------------------

J optionLists() {
  // The entry names the kind of resource its option needs: flags and stickers name a material,
  // steering wheels a picture, horns a sound. The materials and sounds are written by addScene(),
  // so an added name has to be added there too.
  const std::string m = "materials/menu/";
  J flags = J::array(), steer = J::array(), stickers = J::array(), horns = J::array();
  // The loop deduces its element type from the first entry, which is why that one spells out
  // std::pair; the others are plain braces converted to it. Removing or reordering entries has to
  // leave a spelled-out pair in the list.
  for (auto [n, f] : {std::pair{"Sunrise", "sunrise"}, {"Ocean", "ocean"}, {"Forest", "forest"}, {"Checker", "checker"},
                      {"Star", "star"}})
    flags.push_back({{"flagName", std::string(n) + " Flag"}, {"material", m + "flag_" + f + ".json"}});
  for (auto [n, f] : {std::pair{"Classic", "classic"}, {"Sport", "sport"}, {"Rally", "rally"}})
    steer.push_back({{"steeringName", std::string(n) + " Wheel"}, {"image", kUi + "steering_" + f + ".png"}});
  for (auto [n, f] : {std::pair{"Flames", "flames"}, {"Stripes", "stripes"}, {"Stars", "stars"}, {"Bolt", "bolt"}})
    stickers.push_back({{"stickerName", std::string(n) + " Sticker"}, {"material", m + "sticker_" + f + ".json"}});
  horns.push_back({{"hornName", "City Horn"}, {"audio", "sounds/menu/horn_city.json"}});
  horns.push_back({{"hornName", "Air Horn"}, {"audio", "sounds/menu/horn_air.json"}});
  return {{"flags", flags}, {"steerings", steer}, {"stickers", stickers}, {"horns", horns}};
}

J catalogue() {
  // One free, one for coins, one that ads unlock cheaply, one to save up for.
  const int prices[] = {0, 2500, 9000, 15000};
  // Both arrays run parallel to kBuses. Bus2, for example, costs 2500 coins or 4 watched ads, and
  // Bus1 has 0 in both.
  const int ads[] = {0, 4, 3, 6};
  J infos = J::array();
  for (int i = 0; i < 4; ++i) {
    std::string id = "bus" + std::to_string(i + 1);
    // The references rebuild the ids made by busModel(): bus1 gives bus1Flag, bus1Right and
    // bus1Left. A changed suffix there must be changed here, or the reference names an object that
    // does not exist.
    J e = {{"busName", kBuses[i].name}, {"busModel", {{"ref", id}}}, {"price", prices[i]}, {"watchAdToUnlock", ads[i]},
           {"flagsRenders", J::array({{{"ref", id + "Flag"}}})},
           {"stickerRenders", J::array({{{"ref", id + "Right"}}, {{"ref", id + "Left"}}})}};
    // Merges the four option lists into the first bus's entry; the other three entries do not have
    // these keys.
    if (i == 0) e.update(optionLists());
    infos.push_back(e);
  }
  return infos;
}

// --- panels -----------------------------------------------------------------------

// --- the cross-promotion list ---------------------------------------------------------

struct Promotion {
  // A bare file name: image() puts the kUi folder in front of it for the strip, and
  // promotionList() does the same for the menu manager.
  const char* picture;
  const char* url;
};
// The first entry also supplies the starting picture of the "Featured" card, which reads it
// without a check, so the list must not be empty. A further entry brings its own card, dot and
// manager entry, and widens the row, without other edits.
const Promotion kPromotions[] = {{"promo_mountain.png", "http://example.com/mountain-trucks"},
                                 {"promo_harbour.png", "http://example.com/harbour-cranes"}};

/// "MORE GAMES": a strip that scrolls sideways, first the picture the main menu
/// turns every 2 s, then each game with its own link; a dot under the strip per
/// entry snaps that entry into place at the strip's left edge.
J crossPromotionCard() {
  const float w = 276, h = 130, gap = 10;
  J entries = J::array({ui("Featured", at(0, 0.5f, 0, 0, w, h),
                           J::array({image("#FFFFFF", kPromotions[0].picture, true),
                                     button(J::array({bindTo("mainMenu", "CrossPromotionButtonClick")}))}),
                           J::array(), "promoImage")});
  int n = 0;
  for (const Promotion& p : kPromotions) {
    const std::string k = std::to_string(++n);
    entries.push_back(ui("Game " + k, at(0, 0.5f, 0, 0, w, h),
                         J::array({image("#FFFFFF", p.picture, true), button(J::array({bindTo("mainMenu", "OpenLink", p.url)}))}),
                         J::array(), "promoEntry" + k));
  }
  J dots = J::array();
  for (size_t i = 0; i < entries.size(); ++i) {
    // The id is read back from the finished entry, so the featured card gets a dot like the
    // others. An entry without an id would make get() throw here.
    std::string entry = entries[i]["id"].get<std::string>();
    // The press area is an invisible square of 28 units around a dot of 12, so the dot can look
    // small and still be easy to hit. The clear image is needed because it is what takes the
    // press.
    dots.push_back(ui("Dot " + std::to_string(i), at(0, 0.5f, 0, 0, 28, 28),
                      J::array({image("#00000000", "", true), button(J::array({bindTo("mainMenu", "SnapTo", J{{"ref", entry}})}))}),
                      J::array({ui("Glyph", at(0.5f, 0.5f, 0, 0, 12, 12), J::array({image(kMuted, "circle.png")}))})));
  }
  // The row must have its full width for the strip to scroll: with three entries it is 3 * 276 + 2
  // * 10 = 848. The strip shows 276 of that, one card at a time, and the cards start at 0, 286 and
  // 572.
  const float rowWidth = float(entries.size()) * w + float(entries.size() - 1) * gap;
  J row = ui("Row", {v2(0, 0.5f), v2(0, 0.5f), v2(0, 0.5f), v2(0, 0), v2(rowWidth, h)},
             J::array({{{"type", "HorizontalLayoutGroup"}, {"spacing", gap}, {"childAlignment", "MiddleLeft"}}}), entries,
             "promoRow");
  // The clear image lets a drag start in the gaps between cards, and the mask cuts off the cards
  // outside the strip. Strip and row are found by id: promoStrip and promoRow go to the menu
  // manager, and the scroll view names promoRow as its content.
  J strip = ui("Strip", at(0.5f, 0, 0, 40, w, h),
               J::array({image("#00000000", "", true), {{"type", "RectMask2D"}},
                         {{"type", "ScrollRect"}, {"content", {{"ref", "promoRow"}}}, {"horizontal", true}, {"vertical", false},
                          {"movementType", "Clamped"}}}),
               J::array({row}), "promoStrip");
  // The height of 204 is used up exactly: dots from 8 to 36, the strip from 40 to 170, the caption
  // from 170 to 198 and 6 units of margin above it. A taller picture needs a taller card.
  return ui("Cross Promotion", at(0, 0, 24, 24, 300, 204), J::array({image(kCard, "card.png")}),
            J::array({label("Caption", at(0.5f, 1, 0, -6, 280, 28), "MORE GAMES", 20, kMuted), strip,
                      ui("Dots", at(0.5f, 0, 0, 8, 280, 28),
                         J::array({{{"type", "HorizontalLayoutGroup"}, {"spacing", 6}, {"childAlignment", "MiddleCenter"}}}), dots)}));
}

// Builds a column of title, actions and settings on the right, and adds the free-standing widgets
// on the left afterwards. Widgets take a landscape place first and a portrait place through
// portrait(), so a move usually means editing two places.
J mainPanel() {
  J kids = J::array();
  // The side column on the right: title, the three big actions, settings.
  J column = J::array();
  column.push_back(label("Title", at(0.5f, 1, 0, -58, 400, 70), "MOTORPOOL", 54, kAccent));
  column.push_back(label("Subtitle", at(0.5f, 1, 0, -112, 400, 34), "B U S   D R I V E R", 24, kMuted));
  // The places have zero positions because the vertical layout group sets them; just the sizes
  // matter. Play and Garage switch this panel off and the next one on, since nothing in the scene
  // data makes panels exclude each other.
  J actions = J::array({
      action("Play", at(0, 0, 0, 0, 360, 86), kGo, "PLAY", "icon_play.png",
             J::array({show("mainPanel", false), show("modePanel", true)}), kInk, 36),
      action("Garage", at(0, 0, 0, 0, 360, 76), kAccent, "GARAGE", "icon_garage.png",
             // The garage's bus and its price come in once the panels have changed over the turntable.
             J::array({show("mainPanel", false), show("garagePanel", true), show("rotatorZone", true),
                       bindTo("busSelection", "HideBus"), bindTo("busSelection", "ShowBusInfo", 0.3f)}),
             kInk, 30),
      action("Watch Ad For Coins", at(0, 0, 0, 0, 360, 76), kAd, "+1000 COINS", "icon_ad.png",
             J::array({bindTo("mainMenu", "WatachAdForCoins")}), kInk, 28),
  });
  // In portrait the column lies under the showroom: the actions on the left, settings on the right.
  column.push_back(portrait(ui("Actions", at(0.5f, 1, 0, -165, 360, 260),
                               J::array({{{"type", "VerticalLayoutGroup"}, {"spacing", 14}, {"childAlignment", "UpperCenter"}}}),
                               actions),
                            at(0.5f, 1, -200, -165, 360, 260)));
  // Settings card: volume and the control type of the bus levels.
  J controls = J::array();
  // op is written into the scene as the name of the method to call on mainMenu. The id goes on the
  // outer node, which holds both the button and its "chosen" mark, and is listed again in
  // controlButtons in behaviours(). Four nodes of 80 and three gaps of 8 fill the row's 344
  // exactly.
  for (auto [n, icon, op, id] : {std::tuple{"Arrows", "icon_arrows.png", "ArrowButtonClick", "controlArrows"},
                                 {"Tilt", "icon_gyro.png", "GyroButtonClick", "controlTilt"},
                                 {"Wheel", "icon_wheel.png", "SteeringButtonClick", "controlWheel"},
                                 {"Stick", "icon_joystick.png", "JoyStickButtonClick", "controlStick"}})
    controls.push_back(ui(n, at(0, 0, 0, 0, 80, 96), J::array(),
                          J::array({roundButton("Button", at(0.5f, 1, 0, 0, 64, 64), kCard, icon,
                                                J::array({bindTo("mainMenu", op)})),
                                    label("Caption", at(0.5f, 0, 0, 0, 80, 26), n, 18, kMuted), underline(56)}),
                          id));
  // The slider finds its moving parts through the ids volFill and volHandle, so these must match
  // the elements below. It starts at 64 to clear the speaker, which ends at 48, and its own end at
  // 334 stays within the row's 344. SetVol is bound without a fixed argument.
  J slider = ui("Volume Slider", at(0, 0.5f, 64, 0, 270, 34),
                J::array({{{"type", "Slider"}, {"minValue", 0}, {"maxValue", 1}, {"value", 1},
                           {"fillRect", {{"ref", "volFill"}}}, {"handleRect", {{"ref", "volHandle"}}},
                           {"onValueChanged", J::array({bindTo("mainMenu", "SetVol")})}}}),
                J::array({ui("Track", stretch(0, 0, 10, 10), J::array({image(kNight, "pill.png", true)})),
                          ui("Fill Area", stretch(6, 6, 10, 10), J::array(),
                             J::array({ui("Fill", stretch(), J::array({image(kAccent, "pill.png")}), J::array(), "volFill")})),
                          ui("Handle Area", stretch(14, 14, 0, 0), J::array(),
                             J::array({ui("Handle", at(0.5f, 0.5f, 0, 0, 34, 0), J::array({image(kText, "circle.png", true)}),
                                          J::array(), "volHandle")}))}),
                "volSlider");
  // Sound and volume are measured from the card's top edge and the control buttons from its bottom
  // edge, so a change of the card's height opens or closes the space between them.
  J settings = ui("Settings", at(0.5f, 0, 0, 24, 372, 232), J::array({image(kCard, "card.png")}),
                  J::array({label("Sound", at(0, 1, 20, -14, 200, 30), "SOUND", 20, kMuted, "MiddleLeft"),
                            ui("Volume", at(0, 1, 14, -48, 344, 44), J::array(),
                               J::array({ui("Speaker", at(0, 0.5f, 8, 0, 40, 40), J::array({image(kText, "icon_speaker.png")})),
                                         slider})),
                            label("Controls Title", at(0, 1, 20, -98, 200, 30), "CONTROLS", 20, kMuted, "MiddleLeft"),
                            ui("Controls", at(0.5f, 0, 0, 10, 344, 96),
                               J::array({{{"type", "HorizontalLayoutGroup"}, {"spacing", 8}, {"childAlignment", "MiddleCenter"}}}),
                               controls)}));
  // In the 800 wide portrait column the actions cover 20 to 380 and this card 414 to 786, side by
  // side below the subtitle, which ends 146 from the top.
  column.push_back(portrait(settings, at(0.5f, 1, 200, -165, 372, 232)));
  // Height of the column in its own units when upright: 450 * 1.6 covers the lower 720 units of
  // the canvas. The tallest content, the actions, ends at 165 + 260 = 425.
  constexpr float sideHigh = 450, k = kPortraitScale;
  kids.push_back(portrait(ui("Side", {v2(1, 0), v2(1, 1), v2(1, 0.5f), v2(0, 0), v2(420, 0)},
                             J::array({image(kPanel, "backdrop.png", true)}), column),
                          at(0.5f, 0, 0, 0, kPortraitWidth, sideHigh), k));
  // Coins and quit in the top left, the cross-promotion in the bottom left
  // (in portrait: top right, clear of the bus, and the message under it).
  kids.push_back(portrait(coinPill("coinsMain", at(0, 1, 24, -22, 230, 60)), at(0, 1, 24 * k, -22 * k, 230, 60), k));
  // A position counts in the parent's units and is not enlarged by the scale, so margins are
  // multiplied by k here while the sizes are left alone.
  kids.push_back(portrait(message("menuMessage", at(0, 1, 24, -100, 560, 48)), at(0.5f, 1, 0, -240 * k, 560, 48), k));
  // The settings panel opens on top, so this button does not hide the main panel. Upright it
  // starts at 270 * 1.6 = 432, to the right of the coins, which end at (24 + 230) * 1.6 = 406.4.
  // Its empty icon name leaves the caption centred.
  kids.push_back(portrait(action("Settings Button", at(0, 1, 270, -22, 200, 60), kCard, "SETTINGS", "",
                                 J::array({show("settingsPanel", true)}), kText, 24),
                          at(0, 1, 270 * k, -22 * k, 200, 60), k));
  // In landscape the offset of 436 is the side column's 420 plus 16 units of margin. Upright the
  // column is at the bottom, so the button moves out to the corner.
  kids.push_back(portrait(roundButton("Quit", at(1, 1, -436, -18, 56, 56), kDanger, "icon_close.png",
                                      J::array({bindTo("mainMenu", "Quit")})),
                          at(1, 1, -24 * k, -18 * k, 56, 56), k));
  kids.push_back(portrait(crossPromotionCard(), at(1, 1, -24 * k, -100 * k, 300, 204), k));
  return ui("Main Panel", stretch(), J::array(), kids, "mainPanel");
}

// raw is used for flags and stickers, whose options name a material; steering options name a
// picture and get an Image. Horns have no picture of their own and share staticIcon. With raw set,
// staticIcon is ignored.
J optionButton(const std::string& name, const std::string& id, bool raw, const std::string& staticIcon) {
  J icon = raw ? J::array({{{"type", "RawImage"}, {"color", "#FFFFFF"}, {"raycastTarget", false}}})
               : J::array({image("#FFFFFF", staticIcon)});
  // A hidden template: it has an id, no press bindings and both the lock and the check mark in
  // place. BusSelection is given it together with the grid that holds it.
  return ui(name, at(0, 1, 0, 0, 96, 96), J::array({image(kNight, "card.png", true), button(J::array())}),
            J::array({ui("icon", stretch(12, 12, 12, 16), icon),
                      ui("lock", at(1, 1, -4, -4, 40, 40), J::array({image("#FFFFFF", "lock.png")})), checkMark()}),
            id, false);
}

// Three columns take 3 * 96 + 2 * 14 = 316 of the card's 356 usable units, and two rows take 206
// of 220, so six options fit. The longest list, the flags, has five. Upright, six columns take 646
// of 736.
J optionPanel(const std::string& name, const std::string& id, const std::string& gridId, J tmpl, bool active) {
  J grid = ui("Options", {v2(0, 1), v2(1, 1), v2(0.5f, 1), v2(0, -8), v2(-24, 220)},
              J::array({{{"type", "GridLayoutGroup"}, {"cellSize", v2(96, 96)}, {"spacing", v2(14, 14)},
                         {"constraintCount", 3}, {"childAlignment", "UpperCenter"}}}),
              J::array({tmpl}), gridId);
  // Upright the card is wide enough for every option in one row.
  grid = portrait(std::move(grid), {v2(0, 1), v2(1, 1), v2(0.5f, 1), v2(0, -8), v2(-24, 220)}, 1, 6);
  // The same as stretch(0, 0, 132, 0): it fills the card except for the top 132 units, where the
  // heading and the tabs are. The tabs end at 116. The four pages share this place, so one should
  // be active at a time.
  return ui(name, {v2(0, 0), v2(1, 1), v2(0.5f, 0.5f), v2(0, -66), v2(0, -132)}, J::array(), J::array({grid}), id, active);
}

J garagePanel() {
  J kids = J::array();
  // rotatorZone is a canvas of its own, so hiding the garage panel does not hide it; whatever
  // opens or closes the garage must switch both. Left on, its invisible picture would go on taking
  // presses behind the main menu.
  J back = roundButton("Back", at(0, 0.5f, 44, 0, 60, 60), kCard, "icon_back.png",
                       J::array({bindTo("busSelection", "HideBus"), show("garagePanel", false), show("rotatorZone", false),
                                 bindTo("busSelection", "ShowCurrentBus"), show("mainPanel", true)}));
  kids.push_back(topBar("GARAGE", back, coinPill("coinsGarage", at(1, 0.5f, -24, 0, 230, 60))));
  // Browsing arrows either side of the bus.
  // Upright (in the panel's own units, 800 wide at touch size) the bus stands in the
  // middle between the arrows, over a stack at the bottom: the message, the deal, the card.
  kids.push_back(portrait(roundButton("Previous", at(0, 0.5f, 90, 10, 76, 76), kPanel, "icon_left.png",
                                      J::array({bindTo("busSelection", "PreviousBus")})),
                          at(0, 0.5f, 16, -20, 76, 76)));
  // The landscape place counts from the left edge because the customisation card takes the right
  // side: the button ends at 846 and the card begins at 1280 - 20 - 380 = 880. Upright the card is
  // below, so the right edge is free.
  kids.push_back(portrait(roundButton("Next", at(0, 0.5f, 770, 10, 76, 76), kPanel, "icon_right.png",
                                      J::array({bindTo("busSelection", "NextBus")})),
                          at(1, 0.5f, -16, -20, 76, 76)));
  // Under the bus: price, buy, watch-ad, select.
  J price = ui("Price", at(0.5f, 1, 0, 0, 220, 56), J::array({image("#0B132BCC", "pill.png")}),
               J::array({ui("Coin", at(0, 0.5f, 8, 1, 42, 42), J::array({image("#FFFFFF", "coin.png")})),
                         label("Amount", stretch(56, 18, 0, 4), "0", 28, kAccent, "MiddleRight", "priceText")}),
               "pricePanel");
  // Shifted 210 left of the middle to stay clear of the card: around x = 430 it covers 50 to 810.
  // The price hangs from the top and the button row stands on the bottom, with 18 units between
  // them.
  J deal = ui("Deal", at(0.5f, 0, -210, 26, 760, 150), J::array(),
              J::array({price,
                        ui("Buttons", at(0.5f, 0, 0, 0, 760, 76),
                           J::array({{{"type", "HorizontalLayoutGroup"}, {"spacing", 16}, {"childAlignment", "MiddleCenter"}}}),
                           J::array({action("Buy", at(0, 0, 0, 0, 220, 72), kAccent, "BUY", "coin.png",
                                            J::array({bindTo("busSelection", "BuyButtonClick")}), kInk, 30, "buyButton"),
                                     action("Watch Ad", at(0, 0, 0, 0, 270, 72), kAd, "Watch Ad (0)", "icon_ad.png",
                                            J::array({bindTo("busSelection", "WatchAdButtonClick")}), kInk, 26,
                                            "watchAdButton", "watchAdText"),
                                     action("Select", at(0, 0, 0, 0, 240, 72), kGo, "SELECT", "icon_check.png",
                                            // The chosen bus is the current one: the turntable turns it over
                                            // once the main panel is up again. Each end state is right
                                            // whatever the player presses in between (the index stays).
                                            J::array({show("garagePanel", false), show("rotatorZone", false), show("mainPanel", true),
                                                      bindTo("busSelection", "HideBus", 0.15f),
                                                      bindTo("busSelection", "ShowBus", 0.45f)}),
                                            kInk, 30, "selectButton")}))}));
  // These offsets are not multiplied by the portrait scale, as they would be on the main panel,
  // because the whole garage panel is scaled. Counted from the bottom, the card covers 20 to 320,
  // the deal 336 to 486 and the message 534 to 582.
  kids.push_back(portrait(deal, at(0.5f, 0, 0, 336, 760, 150)));
  kids.push_back(portrait(message("garageMessage", at(0.5f, 0, -210, 190, 560, 48)), at(0.5f, 0, 0, 534, 560, 48)));
  // The customisation card: four tabs over four option pages.
  J tabs = J::array();
  // The methods are called on busSelection, so SteeringButtonClick here picks a tab and is not the
  // call of the same name that the main panel makes on mainMenu. The ids must be one of the four
  // option words plus "Tab", as behaviours() composes them.
  for (auto [n, icon, op, id] : {std::tuple{"Flags Tab", "flag_sunrise.png", "FlagButtonClick", "flagTab"},
                                 {"Wheels Tab", "steering_sport.png", "SteeringButtonClick", "steeringTab"},
                                 {"Stickers Tab", "sticker_stars.png", "StickerButtonClick", "stickerTab"},
                                 {"Horns Tab", "icon_horn.png", "HornButtonClick", "hornTab"}})
    tabs.push_back(ui(n, at(0, 0, 0, 0, 84, 60), J::array({image(kNight, "pill.png", true), button(J::array({bindTo("busSelection", op)}))}),
                      J::array({ui("Glyph", at(0.5f, 0.5f, 0, 2, 48, 36), J::array({image("#FFFFFF", icon)})), underline(60)}),
                      id));
  // Anchored to the full height, with 180 taken off and the middle lowered by 30: it leaves 120
  // units at the top, clear of the 86 unit bar, and 60 at the bottom. The flag page starts active
  // and the other three hidden.
  J card = ui("Customise", {v2(1, 0), v2(1, 1), v2(1, 0.5f), v2(-20, -30), v2(380, -180)},
              J::array({image(kPanelAlpha, "card.png", true)}),
              J::array({label("Heading", at(0.5f, 1, 0, -12, 340, 34), "CUSTOMISE", 26, kAccent),
                        ui("Tabs", at(0.5f, 1, 0, -56, 360, 60),
                           J::array({{{"type", "HorizontalLayoutGroup"}, {"spacing", 8}, {"childAlignment", "MiddleCenter"}}}),
                           tabs),
                        optionPanel("Flag Panel", "flagPanel", "flagGrid",
                                    optionButton("Flag Button", "flagButton", true, ""), true),
                        optionPanel("Steering Panel", "steeringPanel", "steeringGrid",
                                    optionButton("Steering Button", "steeringButton", false, ""), false),
                        optionPanel("Sticker Panel", "stickerPanel", "stickerGrid",
                                    optionButton("Sticker Button", "stickerButton", true, ""), false),
                        optionPanel("Horn Panel", "hornPanel", "hornGrid",
                                    optionButton("Horn Button", "hornButton", false, "icon_horn.png"), false),
                        label("Hint", at(0.5f, 0, 0, 14, 340, 26), "Locked? Watch an ad to unlock", 18, kMuted)}));
  kids.push_back(portrait(card, at(0.5f, 0, 0, 20, 760, 300)));
  // The panel starts hidden. Scaled as a whole, it is 800 units wide for its children when
  // upright, so the 760 wide stack leaves 20 on either side.
  return portrait(ui("Garage Panel", stretch(), J::array(), kids, "garagePanel", false), stretch(), kPortraitScale);
}

J modePanel() {
  J cards = J::array();
  struct Mode {
    const char* name;
    const char* title;
    const char* sub;
    const char* color;
    const char* op;
  };
  // The last field goes into the scene as the name of the method called on levelManager. Its
  // spelling, and not the visible title, is what connects a card to its mode.
  const Mode modes[] = {{"City Parking", "CITY", "Parking", "#4EA8DE", "CityParkingClick"},
                        {"Desert Parking", "DESERT", "Parking", "#F4A261", "DesertParkingClick"},
                        {"City Pickup", "CITY", "Passenger pickup", "#2EC4B6", "PickupCityClick"},
                        {"Off-road Day", "OFF-ROAD", "Pickup by day", "#90BE6D", "PickupOffRoadClick"},
                        {"Off-road Night", "OFF-ROAD", "Pickup by night", "#7B2CBF", "OffRoadNighMode"}};
  // The mode is bound before the panels change over. The badge and labels do not take presses, so
  // the whole card works as one button. Five cards in a row need 5 * 214 + 4 * 20 = 1150 of the
  // 1220 available, and three upright need 682 of 800.
  for (const Mode& m : modes)
    cards.push_back(ui(m.name, at(0, 1, 0, 0, 214, 300),
                       J::array({image(m.color, "card.png", true),
                                 button(J::array({bindTo("levelManager", m.op), show("modePanel", false), show("levelPanel", true)}))}),
                       J::array({ui("Badge", at(0.5f, 1, 0, -30, 120, 120), J::array({image("#0B132B55", "circle.png")}),
                                    J::array({ui("Glyph", at(0.5f, 0.5f, 0, 0, 64, 64),
                                                 J::array({image("#FFFFFF", "icon_play.png")}))})),
                                 label("Title", at(0.5f, 0, 0, 92, 200, 44), m.title, 34, kInk),
                                 label("Subtitle", at(0.5f, 0, 0, 54, 200, 30), m.sub, 20, kInk)})));
  J back = roundButton("Back", at(0, 0.5f, 44, 0, 60, 60), kCard, "icon_back.png",
                       J::array({show("modePanel", false), show("mainPanel", true)}));
  // Upright: three cards a row at touch size.
  J grid = portrait(ui("Modes", {v2(0, 0.5f), v2(1, 0.5f), v2(0.5f, 0.5f), v2(0, -30), v2(-60, 320)},
                       J::array({{{"type", "GridLayoutGroup"}, {"cellSize", v2(214, 300)}, {"spacing", v2(20, 20)},
                                  {"constraintCount", 5}, {"childAlignment", "MiddleCenter"}}}),
                       cards),
                    at(0.5f, 0.5f, 0, -20, 3 * 214 + 2 * 20, 2 * 300 + 20), 1, 3);
  J hint = portrait(label("Hint", at(0.5f, 0, 0, 40, 900, 30), "Every mode has a normal and a timer variant", 22, kMuted),
                    at(0.5f, 0, 0, 40, 760, 30));
  // The backdrop takes raycasts over the full screen, so a press beside a card does not reach
  // anything behind the panel.
  return portrait(ui("Mode Panel", stretch(), J::array({image("#0B132BE6", "backdrop.png", true)}),
                     J::array({topBar("SELECT MODE", back, nullptr), grid, hint}), "modePanel", false),
                  stretch(), kPortraitScale);
}

// Starts from one hidden template button; the number "1" and the lock are placeholders for what
// each copy shows. LevelManager gets the template as levelButton and the grid as parent.
J levelPanel() {
  J tmpl = ui("Level Button", at(0, 1, 0, 0, 104, 104), J::array({image(kCard, "card.png", true), button(J::array())}),
              J::array({label("Text", stretch(0, 0, 0, 8), "1", 46, kText),
                        ui("lock", at(0.5f, 0.5f, 0, 4, 56, 56), J::array({image("#FFFFFF", "lock.png")}))}),
              "levelButton", false);
  // Sized for the 20 levels that behaviours() gives as maxLevel: ten columns take 10 * 104 + 9 *
  // 14 = 1166 of 1200, and two rows take 226 of 260. Raising maxLevel needs more room here and in
  // the portrait place below.
  J grid = ui("Levels", {v2(0, 1), v2(1, 1), v2(0.5f, 1), v2(0, -236), v2(-80, 260)},
              J::array({{{"type", "GridLayoutGroup"}, {"cellSize", v2(104, 104)}, {"spacing", v2(14, 18)},
                         {"constraintCount", 10}, {"childAlignment", "UpperCenter"}}}),
              J::array({tmpl}), "levelGrid");
  // Upright: four rows of five at touch size.
  grid = portrait(std::move(grid), {v2(0, 1), v2(1, 1), v2(0.5f, 1), v2(0, -256), v2(-80, 4 * 104 + 3 * 18)}, 1, 5);
  J back = roundButton("Back", at(0, 0.5f, 44, 0, 60, 60), kCard, "icon_back.png",
                       J::array({show("levelPanel", false), show("modePanel", true)}));
  // The row ends 170 + 66 = 236 below the top, which is where the landscape grid begins, so a
  // taller row has to push the grid down.
  J variants = ui("Variants", at(0.5f, 1, 0, -170, 560, 66),
                  J::array({{{"type", "HorizontalLayoutGroup"}, {"spacing", 20}, {"childAlignment", "MiddleCenter"}}}),
                  J::array({action("Normal", at(0, 0, 0, 0, 260, 64), kGo, "NORMAL", "icon_play.png",
                                   J::array({bindTo("levelManager", "NormalModeClick")}), kInk, 26, "normalButton"),
                            action("Timer", at(0, 0, 0, 0, 260, 64), kAccent, "TIMER", "icon_timer.png",
                                   J::array({bindTo("levelManager", "TimerModeClick")}), kInk, 26, "timerButton")}));
  // action() has no parameter for a mark, so the marks are added to the finished buttons, by
  // reference so that the change lands in variants itself.
  for (auto& v : variants["children"]) {
    // Inside the bright button, in ink, where the grid cannot cover it.
    J mark = underline(200);
    // Index 0 is the rect and index 1 the picture, in the order ui() writes them. The default mark
    // hangs below the button and has the accent colour, which is also the Timer button's own fill,
    // so both are replaced.
    mark["components"][0]["anchoredPosition"] = v2(0, 8);
    mark["components"][1]["color"] = kInk;
    v["children"].push_back(mark);
  }
  return portrait(ui("Level Panel", stretch(), J::array({image("#0B132BE6", "backdrop.png", true)}),
                     J::array({topBar("SELECT LEVEL", back, coinPill("coinsLevels", at(1, 0.5f, -24, 0, 230, 60))), variants,
                               label("Mode", at(0.5f, 1, 0, -112, 700, 36), "", 28, kAccent, "MiddleCenter", "modeText"),
                               grid}),
                     "levelPanel", false),
                  stretch(), kPortraitScale);
}

J loadingPanel() {
  // Unlike the garage, mode and level panels this one starts active, so it covers the screen from
  // the first frame until code hides it. MainMenuManager and LevelManager both hold a reference to
  // it.
  return portrait(ui("Loading Panel", stretch(), J::array({image(kNight, "backdrop.png", true)}),
            J::array({ui("Wheel", at(0.5f, 0.5f, 0, 60, 140, 140), J::array({image(kAccent, "steering_classic.png")})),
                      label("Title", at(0.5f, 0.5f, 0, -48, 600, 60), "LOADING", 48, kText),
                      portrait(label("Tip", at(0.5f, 0.5f, 0, -100, 900, 34), "Tip: drag the bus in the garage to look around",
                                     22, kMuted),
                               at(0.5f, 0.5f, 0, -100, 760, 34))}),
            "loadingPanel", true),
                  stretch(), kPortraitScale);
}

// Scales a 1280 x 720 layout to the screen. Sorting order 1 puts it above the rotator zone's
// canvas, which has order 0.
J canvas() {
  J c = ui("Canvas", stretch(),
           J::array({{{"type", "Canvas"}, {"sortingOrder", 1}, {"scaleMode", "ScaleWithScreenSize"},
                      {"referenceResolution", v2(1280, 720)}, {"matchWidthOrHeight", 0.5f}, {"screenMatchMode", "Expand"}}}),
           J::array({mainPanel(), garagePanel(), modePanel(), levelPanel(), loadingPanel()}));
  // The new value equals the one ui() has just written. With ordered_json, erasing the key and
  // adding it again moves it to the end, so the components follow the long list of children in the
  // file.
  c.erase("components");
  c["components"] = J::array({rt(stretch()), {{"type", "Canvas"}, {"sortingOrder", 1}, {"scaleMode", "ScaleWithScreenSize"},
                                              {"referenceResolution", v2(1280, 720)}, {"matchWidthOrHeight", 0.5f}, {"screenMatchMode", "Expand"}}});
  return c;
}

// The clear, full-screen picture is what catches a drag; without a raycast target the zone would
// get no input. With the lower sorting order, buttons of the menu canvas come first. It starts
// hidden and is switched together with the garage panel.
J rotatorZone() {
  // Its own canvas under the menu's, covering the showroom left of the card.
  J zone = {{"id", "rotatorZone"}, {"name", "RotatorZone"}, {"active", false},
            {"components", J::array({rt(stretch()),
                                     {{"type", "Canvas"}, {"sortingOrder", 0}, {"scaleMode", "ScaleWithScreenSize"},
                                      {"referenceResolution", v2(1280, 720)}, {"matchWidthOrHeight", 0.5f}, {"screenMatchMode", "Expand"}},
                                     image("#00000000", "", true),
                                     {{"type", "RotatorZone"}, {"roateSpeed", 500}}})}};
  return zone;
}

// Built from the same table as the cards in the strip, so picture and link cannot differ between
// the two.
J promotionList() {
  J list = J::array();
  for (const Promotion& p : kPromotions) list.push_back({{"image", kUi + p.picture}, {"url", p.url}});
  return list;
}

J behaviours() {
  J objs = J::array();
  // The objects here have no place on screen; they hold the logic and point at panels by id. An id
  // renamed in a panel function must be renamed here as well, since both are plain strings that
  // the compiler cannot compare.
  objs.push_back(node("MainMenuManager",
                      J::array({{{"type", "MainMenuManager"},
                                 {"volSlider", {{"ref", "volSlider"}}},
                                 {"loadingPanel", {{"ref", "loadingPanel"}}},
                                 {"coinsTexts", J::array({{{"ref", "coinsMain"}}, {{"ref", "coinsGarage"}}, {{"ref", "coinsLevels"}}})},
                                 {"crossPromotionImage", {{"ref", "promoImage"}}},
                                 {"controlButtons", J::array({{{"ref", "controlArrows"}}, {{"ref", "controlTilt"}},
                                                              {{"ref", "controlWheel"}}, {{"ref", "controlStick"}}})},
                                 {"messagePanel", {{"ref", "menuMessage"}}},
                                 {"scrollRect", {{"ref", "promoStrip"}}},
                                 {"contentPanel", {{"ref", "promoRow"}}},
                                 {"crossPromotions", promotionList()}}}),
                      J::array(), "mainMenu"));
  // The keys are written to the scene exactly as spelled here, so correcting the spelling of one
  // changes the key that the component has to look up.
  J garage = {{"type", "BusSelection"},
              {"watchAdToUnlockButton", {{"ref", "watchAdButton"}}},
              {"watchAdToUnlcokText", {{"ref", "watchAdText"}}},
              {"buyButton", {{"ref", "buyButton"}}},
              {"selectButton", {{"ref", "selectButton"}}},
              {"pricePanel", {{"ref", "pricePanel"}}},
              {"priceText", {{"ref", "priceText"}}}};
  // One word yields the template, grid and page of an option kind: flag gives flagButton, flagGrid
  // and flagPanel. The ids passed to optionPanel() and optionButton() must follow this pattern.
  for (std::string k : {"flag", "steering", "sticker", "horn"}) {
    garage[k + "Button"] = {{"ref", k + "Button"}};
    garage[k + "ButtonParent"] = {{"ref", k + "Grid"}};
    garage[k + "Panel"] = {{"ref", k + "Panel"}};
  }
  garage["infos"] = catalogue();
  // showroom() writes every bus hidden, so it is up to this component to bring one up when the
  // menu opens.
  garage["showCurrentAtStart"] = true;
  for (std::string k : {"flag", "steering", "sticker", "horn"}) garage[k + "Tab"] = {{"ref", k + "Tab"}};
  garage["messagePanel"] = {{"ref", "garageMessage"}};
  // Its own audio source plays a pressed horn as a preview.
  objs.push_back(node("BusSelection", J::array({{{"type", "AudioSource"}, {"playOnAwake", false}}, garage}), J::array(),
                      "busSelection"));
  // The ids normalButton and timerButton are on the buttons that carry the "chosen" marks added in
  // levelPanel(). modeText is the label that starts empty above them.
  objs.push_back(node("LevelManager",
                      J::array({{{"type", "LevelManager"}, {"loadingPanel", {{"ref", "loadingPanel"}}},
                                 {"levelButton", {{"ref", "levelButton"}}}, {"parent", {{"ref", "levelGrid"}}},
                                 {"maxLevel", 20}, {"modeText", {{"ref", "modeText"}}},
                                 {"normalButton", {{"ref", "normalButton"}}}, {"timerButton", {{"ref", "timerButton"}}}}}),
                      J::array(), "levelManager"));
  objs.push_back(node("Ad Manager", J::array({{{"type", "AdManager"}}})));
  return objs;
}

// A material without a texture leaves mainTexture out and shows its plain colour. The texture is a
// bare file name under kUi.
std::string material(const char* kind, J color, const std::string& texture = "") {
  J m = {{"kind", kind}, {"color", color}};
  if (!texture.empty()) m["mainTexture"] = kUi + texture;
  return m.dump(2) + "\n";
}

// Mixes a square wave with a quieter saw wave that is a little slower to rise and more strongly
// filtered. Both callers set the second pitch about an octave below the first, 233 over 116 and
// 311 over 155, which gives the note its body.
std::string horn(float base, float second, float length) {
  J layer1 = {{"wave", "square"}, {"frequency", base}, {"volume", 0.3}, {"duty", 0.45},
              {"envelope", {{"attack", 0.03}, {"release", 0.12}}}, {"filter", {{"type", "lowpass"}, {"cutoff", 2000}}}};
  J layer2 = {{"wave", "saw"}, {"frequency", second}, {"volume", 0.22},
              {"envelope", {{"attack", 0.04}, {"release", 0.12}}}, {"filter", {{"type", "lowpass"}, {"cutoff", 1400}}}};
  J h = {{"duration", length}, {"volume", 0.7}, {"layers", J::array({layer1, layer2})}};
  return h.dump(2) + "\n";
}

}  // namespace

// Fills out with text keyed by path: materials first, then the horns, then the scene that refers
// to them by those same paths. The order does not matter to the references, as they are plain
// strings, but assigning to a path twice would keep the later text.
void addScene(Files& out) {
  const std::string m = "materials/menu/";
  out[m + "bus_yellow.json"] = material("lit", v3(0.98f, 0.74f, 0.12f));
  out[m + "bus_red.json"] = material("lit", v3(0.86f, 0.16f, 0.2f));
  out[m + "bus_blue.json"] = material("lit", v3(0.16f, 0.42f, 0.86f));
  out[m + "bus_green.json"] = material("lit", v3(0.18f, 0.66f, 0.42f));
  out[m + "roof.json"] = material("lit", v3(0.94f, 0.95f, 0.97f));
  out[m + "trim.json"] = material("lit", v3(0.16f, 0.17f, 0.2f));
  // Unlit, so it shows at full brightness whatever the lamps do. The wall strips and the
  // turntable's rim use it, and changing the colour affects both.
  out[m + "headlight.json"] = material("unlit", v3(1, 0.95f, 0.8f));
  out[m + "floor.json"] = material("lit", v3(0.2f, 0.23f, 0.3f));
  out[m + "wall.json"] = material("lit", v3(0.1f, 0.13f, 0.22f));
  out[m + "turntable.json"] = material("lit", v3(0.36f, 0.4f, 0.5f));
  // White leaves the colours of the picture as drawn, and unlit keeps them the same while the flag
  // turns. These names must match the flag list in optionLists().
  for (const char* f : {"sunrise", "ocean", "forest", "checker", "star"})
    out[m + "flag_" + f + ".json"] = material("unlit", v3(1, 1, 1), std::string("flag_") + f + ".png");
  // The transparent kind lets the bus's paint show through the clear parts of the picture. The
  // names must match the sticker list in optionLists(), where the sticker is "stars" and the flag
  // "star".
  for (const char* s : {"flames", "stripes", "stars", "bolt"})
    out[m + "sticker_" + s + ".json"] = material("transparent", v3(1, 1, 1), std::string("sticker_") + s + ".png");
  out["sounds/menu/horn_city.json"] = horn(233, 116, 0.9f);
  out["sounds/menu/horn_air.json"] = horn(311, 155, 1.4f);

  J objects = showroom();
  objects.push_back(rotatorZone());
  objects.push_back(canvas());
  // The settings panel comes from a shared template and not from this code. The id is what the
  // main panel's Settings button switches on, and it starts hidden.
  objects.push_back({{"template", "templates/settings/settings_panel.json"}, {"id", "settingsPanel"}, {"active", false}});
  objects.push_back(node("FPS Display", J::array({{{"type", "FPSDisplay"}}})));
  // The manager objects are added one by one, so they become top-level objects of the scene and
  // not a nested array.
  for (auto& b : behaviours()) objects.push_back(b);
  J scene = {{"objects", objects}};
  out["scenes/MainManu.json"] = scene.dump(1) + "\n";
}

// Collects everything in memory and writes no file itself; the caller gets the map by value and
// can move the contents out of it.
Files generate() {
  Files f;
  addArt(f);
  addScene(f);
  return f;
}

}  // namespace uigen
