// Writes the truck game's front end into content/: the splash scene, the truck
// menu scene (level list, showroom, controls, upgrades, paint, shop, loading)
// and the icons and level pictures they show. The layout lives here, not in
// hand-edited JSON, so the five level cards, eight swatches and three upgrade
// rows stay alike. Usage: truckmenu CONTENT_DIR | --list | --check CONTENT_DIR (tools/common/output.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/common/layout.h"
#include "tools/common/output.h"
#include "tools/common/scene_json.h"
#include "tools/common/sdf.h"
#include "tools/common/truck_catalogue.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

using tools::add;
using tools::col;
using tools::refTo;
using tools::vec;

// --- the palette ---------------------------------------------------------------------------
const Json kPanel = col(0.07, 0.1, 0.16, 0.94);
// Sits on top of kPanel for the coin box, the control buttons, the upgrade rows and the lock, so a
// nested box stands out from the panel behind it.
const Json kPanelLight = col(0.13, 0.18, 0.27, 0.96);
const Json kEdge = col(0.98, 0.62, 0.12);  // accent: amber
// Green marks the way forward: PLAY on a level card, the upgrade buttons while a price applies,
// and DRIVE. Amber is used instead for BUY, lock prices and OK.
const Json kGo = col(0.18, 0.66, 0.34);
const Json kText = col(1, 1, 1);
const Json kMuted = col(0.7, 0.77, 0.88);
const Json kGold = col(1, 0.8, 0.22);
// Translucent black behind the shop box: at 0.6 alpha the menu still shows through, while the box
// stands out.
const Json kDim = col(0, 0, 0, 0.6);

using tools::trucks::kLevels;
using tools::trucks::kPaints;
using tools::trucks::Rgb;
// Written to the scene as maxUpgradeLevel. Changing it also means changing the length of the three
// price lists, which hold kMaxUpgrade + 1 = 8 entries, and the "0 /7" starting text in upgradeRow.
constexpr int kMaxUpgrade = 7;
// Step i -> i + 1 at index i; the entry at 7 is shown only as the price after the last step.
const std::vector<int> kEnginePrice = {200, 900, 1800, 3000, 4500, 6500, 9000, 12000};
// Same length and indexing as the engine list: going from level 0 to 1 costs entry 0, 300, and the
// last real step, 6 to 7, costs entry 6, 9500.
const std::vector<int> kSpeedPrice = {300, 1000, 2000, 3200, 4800, 6800, 9500, 12500};
const std::vector<int> kFuelPrice = {250, 800, 1500, 2500, 3800, 5500, 7500, 10000};

using Out = tools::Output;
/// The menu's pictures are RGBA, packed as tightly as PNG goes.
void png(Out& out, const std::string& rel, int w, int h, const std::vector<uint8_t>& px) { out.png(rel, w, h, 4, px, 9); }

// --- pictures ------------------------------------------------------------------------------
// Icons are white shapes with soft edges, tinted by the image colour; a shape is
// a signed distance (negative inside) over coordinates -1..1, y up.

double smooth(double d, double px) { return std::clamp(0.5 - d / px, 0.0, 1.0); }
using tools::sdf::box;
using tools::sdf::circle;
using tools::sdf::segment;
using tools::sdf::unite;
// The order of the arguments matters: the first shape is kept and the second is taken out of it.
// Swapping them would keep the hole and lose the body.
double cut(double a, double b) { return tools::sdf::subtract(a, b); }

// Samples the shape once at the centre of each pixel of a 96 x 96 picture and turns the distance
// into alpha. The shape function has to stay within -1..1, since what lies outside is not sampled
// and gets cropped. The name becomes the file name, which the widgets reach again through
// iconPath.
void icon(Out& out, const std::string& name, const std::function<double(double, double)>& shape) {
  const int n = 96;
  std::vector<uint8_t> px(size_t(n) * n * 4);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Half a pixel is added to hit pixel centres: column 0 gives x = 0.5 / 96 * 2 - 1 = -0.99.
      // Picture rows run downwards while shapes have y up, hence the 1 minus: row 0 gives y =
      // +0.99.
      double x = (i + 0.5) / n * 2 - 1, y = 1 - (j + 0.5) / n * 2;
      // 2.0 / n is one pixel in shape units (about 0.021), so the soft edge is one pixel wide. A
      // distance of 0 gives alpha 0.5, half a pixel inside gives 1 and half a pixel outside gives
      // 0.
      double a = smooth(shape(x, y), 2.0 / n);
      uint8_t* p = &px[(size_t(j) * n + size_t(i)) * 4];
      // Colour stays white even where alpha is 0, so the tint multiplies cleanly and filtering at
      // the edge does not pull in a dark fringe.
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(255 * a));
    }
  // This path is spelled out here and in levelPicture and backdrop as well as in iconPath; the
  // folder has to change in all of them together.
  png(out, "textures/ui/truck/" + name + ".png", n, n, px);
}

// Also used for the level pictures and the backdrop, which are written into the same folder:
// iconPath("level_0") names the first level's picture. It builds the path without checking that a
// picture of that name is written, so a misspelt name shows up in the scene, not here.
std::string iconPath(const std::string& name) { return "textures/ui/truck/" + name + ".png"; }

// Draws the whole icon set. The shapes combine three moves: unite joins, cut removes, and
// std::abs(d) - t turns an outline into a ring reaching t to either side of it. The names are what
// the widgets pass to iconPath, so renaming one here means renaming it there.
void icons(Out& out) {
  icon(out, "coin", [](double x, double y) {
    // A disc with an engraved ring and a bar in the middle.
    double groove = std::abs(circle(x, y, 0.7)) - 0.06;
    // The groove covers radius 0.64 to 0.76 (0.7 plus and minus 0.06), leaving a rim outside it up
    // to 0.95. Both cuts leave transparent gaps, so whatever is behind the coin shows through
    // them.
    return cut(cut(circle(x, y, 0.95), groove), box(x, y, 0.1, 0.38));
  });
  icon(out, "lock", [](double x, double y) {
    // Subtracting from a distance moves the edge outwards, so the body grows by 0.08 beyond the
    // box. The same trick is used for the fuel can, the phone and the truck's cab.
    double body = box(x, y + 0.25, 0.62, 0.48) - 0.08;
    double shackle = std::abs(circle(x, y - 0.2, 0.42)) - 0.11;
    // Intersects the ring with the half plane above y = 0.2: the second term is negative there, so
    // max keeps the ring, and positive below, so max discards it. What remains is the upper arch.
    shackle = std::max(shackle, -(y - 0.2));
    // Straight legs under the arch: they stand at x = -0.42 and 0.42, the ring's radius, and use
    // its 0.11 half thickness, so the joints line up. They reach down into the body. Change the
    // ring's numbers and these together.
    double arms = unite(box(x - 0.42, y - 0.1, 0.11, 0.2), box(x + 0.42, y - 0.1, 0.11, 0.2));
    double hole = unite(circle(x, y + 0.15, 0.13), box(x, y + 0.38, 0.05, 0.2));
    return cut(unite(body, unite(shackle, arms)), hole);
  });
  // The removed disc is smaller and its centre lies at (0.38, -0.28), to the lower right, which
  // leaves a crescent along the upper left.
  icon(out, "moon", [](double x, double y) { return cut(circle(x, y, 0.78), circle(x - 0.38, y + 0.28, 0.62)); });
  icon(out, "chevron_left", [](double x, double y) {
    return unite(segment(x, y, 0.3, 0.7, -0.4, 0, 0.16), segment(x, y, -0.4, 0, 0.3, -0.7, 0.16));
  });
  icon(out, "chevron_right", [](double x, double y) {
    return unite(segment(x, y, -0.3, 0.7, 0.4, 0, 0.16), segment(x, y, 0.4, 0, -0.3, -0.7, 0.16));
  });
  icon(out, "engine", [](double x, double y) {
    // A gear: a ring with eight teeth.
    double a = std::atan2(y, x), r = std::hypot(x, y);
    // cos(8a) peaks eight times round the circle, once per 45 degrees. Where it exceeds 0.2 the
    // outline lies at radius 0.92, a tooth; elsewhere it drops to 0.74. At angle 0 the cosine is
    // 1, so a tooth points straight right.
    double teeth = std::cos(a * 8) > 0.2 ? 0.92 : 0.74;
    return cut(r - teeth, circle(x, y, 0.32));
  });
  icon(out, "speed", [](double x, double y) {
    // A ring centred on (0, -0.25) and clipped to the part above that centre, as with the lock's
    // arch. The needle starts at the same centre and the small disc covers its root, so all three
    // have to move together.
    double arc = std::max(std::abs(circle(x, y + 0.25, 0.8)) - 0.1, -(y + 0.25));
    double needle = segment(x, y, 0, -0.25, 0.48, 0.35, 0.1);
    return unite(unite(arc, needle), circle(x, y + 0.25, 0.17));
  });
  icon(out, "fuel", [](double x, double y) {
    double can = box(x + 0.08, y + 0.1, 0.55, 0.72) - 0.08;
    double spout = segment(x, y, 0.45, 0.62, 0.78, 0.9, 0.1);
    double window = box(x + 0.08, y + 0.28, 0.3, 0.22);
    // The window is cut from the can before the spout is joined, so the cut cannot touch the
    // spout.
    return unite(cut(can, window), spout);
  });
  icon(out, "wheel", [](double x, double y) {
    double ring = std::abs(circle(x, y, 0.78)) - 0.13;
    double hub = circle(x, y, 0.2);
    // One bar across, slightly above the centre, and one from the centre down make a three-spoked
    // steering wheel.
    double spokes = unite(segment(x, y, -0.75, 0.05, 0.75, 0.05, 0.1), segment(x, y, 0, 0, 0, -0.75, 0.1));
    return unite(ring, unite(hub, spokes));
  });
  icon(out, "arrows", [](double x, double y) {
    double l = unite(segment(x, y, -0.2, 0.55, -0.75, 0, 0.14), segment(x, y, -0.75, 0, -0.2, -0.55, 0.14));
    double r = unite(segment(x, y, 0.2, 0.55, 0.75, 0, 0.14), segment(x, y, 0.75, 0, 0.2, -0.55, 0.14));
    return unite(l, r);
  });
  icon(out, "tilt", [](double x, double y) {
    // A phone turned a little, with its screen cut out.
    double c = std::cos(0.35), s = std::sin(0.35);
    // Turns the sample point, not the shape, so the shape appears turned the other way: rotating
    // the point 0.35 radians anticlockwise shows the phone leaning about 20 degrees clockwise.
    // Both boxes use u and v, which keeps the screen aligned with the case.
    double u = c * x - s * y, v = s * x + c * y;
    return cut(box(u, v, 0.4, 0.78) - 0.08, box(u, v + 0.05, 0.28, 0.58));
  });
  icon(out, "brush", [](double x, double y) {
    double handle = segment(x, y, 0.75, 0.75, 0.05, 0.05, 0.1);
    double tip = circle(x + 0.35, y + 0.35, 0.38);
    return unite(handle, tip);
  });
  icon(out, "check", [](double x, double y) {
    return unite(segment(x, y, -0.6, 0.05, -0.2, -0.4, 0.15), segment(x, y, -0.2, -0.4, 0.65, 0.5, 0.15));
  });
  icon(out, "truck", [](double x, double y) {
    double body = box(x + 0.25, y - 0.05, 0.55, 0.35);
    double cab = box(x - 0.55, y + 0.05, 0.28, 0.25) - 0.05;
    // The long box is on the left and the cab on the right, so the truck faces right. The wheels
    // are centred at y = -0.45 and overlap the body's and cab's lower edges slightly, so the
    // silhouette stays in one piece.
    double wheels = unite(circle(x + 0.5, y + 0.45, 0.18), circle(x - 0.5, y + 0.45, 0.18));
    return unite(unite(body, cab), wheels);
  });
  // Serves twice in a paint swatch: as the white disc and, inset, as the coloured disc on top.
  icon(out, "round", [](double x, double y) { return circle(x, y, 0.92); });
}

/// A little landscape per level for its card: sky, hills, the road and its ground.
void levelPicture(Out& out, int index) {
  // The hill value scales the height of the far skyline. Water is tested only for being above 0;
  // its size does not move the band, which is fixed between heights 0.36 and 0.5.
  struct Look {
    Rgb skyTop, skyLow, far, near, road;
    double hill, water;
  };
  const Look looks[] = {
      {{0.36, 0.6, 0.9}, {0.78, 0.88, 0.96}, {0.4, 0.6, 0.35}, {0.45, 0.66, 0.28}, {0.25, 0.25, 0.27}, 0.18, 0},
      {{0.5, 0.66, 0.86}, {0.92, 0.84, 0.7}, {0.62, 0.5, 0.36}, {0.72, 0.58, 0.38}, {0.5, 0.4, 0.28}, 0.3, 0},
      {{0.35, 0.52, 0.7}, {0.7, 0.8, 0.82}, {0.15, 0.34, 0.2}, {0.22, 0.42, 0.2}, {0.45, 0.35, 0.24}, 0.25, 0},
      {{0.3, 0.55, 0.88}, {0.8, 0.9, 0.98}, {0.35, 0.55, 0.4}, {0.4, 0.62, 0.3}, {0.26, 0.26, 0.28}, 0.12, 0.45},
      {{0.25, 0.4, 0.7}, {0.75, 0.82, 0.92}, {0.52, 0.54, 0.6}, {0.44, 0.5, 0.36}, {0.46, 0.38, 0.28}, 0.55, 0}};
  // Catches a level added to the catalogue without a picture, when the tool is built. It checks
  // the count and not the order: the looks, and the special cases for index 2 and index 4 below,
  // have to follow the catalogue's order by hand.
  static_assert(sizeof(looks) / sizeof(looks[0]) == kLevels.size(), "a picture for every level of the catalogue");
  // The index is not checked here; main passes 0 up to the number of levels, which the assertion
  // above ties to this table.
  const Look& k = looks[index];
  const int w = 192, h = 120;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  // Straight blend per channel: t = 0 gives a, t = 1 gives b. It does not clamp, so callers keep t
  // within 0..1.
  auto mix = [](Rgb a, Rgb b, double t) { return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; };
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      double x = double(i) / w, y = 1 - double(j) / h;  // y up
      // The layers are painted back to front, each overwriting the colour so far: sky, far hills,
      // water, near ground, road, centre line, trees. Moving a line changes what covers what. The
      // sky is its low colour up to y = 0.45 and reaches the top colour at y = 1.
      Rgb c = mix(k.skyLow, k.skyTop, std::clamp((y - 0.45) / 0.55, 0.0, 1.0));
      // The sine is remapped to 0..1, so the skyline never drops below 0.5. With hill 0.18 the
      // factor 0.6 keeps it between 0.5 and 0.608. Index 4 uses a second, folded sine instead,
      // which gives separate peaks with sharp notches between them, one near x = 0.43. Adding
      // index * 1.7 shifts the wave so the levels differ.
      double farLine = 0.5 + k.hill * (0.5 + 0.5 * std::sin(x * 9 + index * 1.7)) * (index == 4 ? std::abs(std::sin(x * 5 + 1)) : 0.6);
      if (y < farLine) c = k.far;
      // The near ground, painted next, rises to between 0.32 and 0.44 and so covers the lower part
      // of this band, giving the water an uneven shore.
      if (k.water > 0 && y < 0.5 && y > 0.36) c = {0.25, 0.5, 0.78};
      double nearLine = 0.38 + 0.06 * std::sin(x * 6 + index);
      // The blend runs from the plain colour at the crest (y = nearLine) to 20 percent darker at
      // the bottom edge.
      if (y < nearLine) c = mix(k.near, Rgb{k.near.r * 0.8, k.near.g * 0.8, k.near.b * 0.8}, 1 - y / nearLine);
      // The road, narrowing towards the horizon.
      double half = 0.04 + 0.34 * (nearLine - y) / nearLine;
      double centre = 0.5 + 0.12 * std::sin(y * 9 + index);
      // The test against nearLine keeps the road off the hills and sky; above that line the half
      // width formula no longer means anything. Below it the half width grows from 0.04 at the
      // crest to nearly 0.38 of the picture's width at the bottom.
      if (y < nearLine && std::abs(x - centre) < half) c = k.road;
      // The centre line takes 5 percent of the road's width, so it narrows with the road. y * 30
      // makes 30 periods over 120 rows, four rows each, of which about half are painted: the
      // dashes.
      if (y < nearLine && std::abs(x - centre) < half * 0.05 && std::fmod(y * 30, 1.0) < 0.5) c = {0.95, 0.9, 0.75};
      // Trees for the third level: 23 evenly spaced bars, each filling 35 percent of its slot,
      // about 3 of 8 pixels. They start 0.05 below the far skyline, at 0.45 or higher, while the
      // near ground stops at 0.44, so being painted last does not put them over the road.
      if (index == 2 && y < farLine + 0.12 && y > farLine - 0.05 && std::fmod(x * 23, 1.0) < 0.35) c = {0.1, 0.26, 0.14};
      uint8_t* p = &px[(size_t(j) * w + size_t(i)) * 4];
      p[0] = uint8_t(std::lround(255 * std::clamp(c.r, 0.0, 1.0)));
      p[1] = uint8_t(std::lround(255 * std::clamp(c.g, 0.0, 1.0)));
      p[2] = uint8_t(std::lround(255 * std::clamp(c.b, 0.0, 1.0)));
      p[3] = 255;
    }
  png(out, "textures/ui/truck/level_" + std::to_string(index) + ".png", w, h, px);
}

/// A vertical gradient, dark blue to near black, for backdrops.
void backdrop(Out& out) {
  // Four columns are enough because the colour changes by row alone; the picture is stretched over
  // the screen. That is why its users switch preserveAspect off, without which a 4 x 256 picture
  // would show as a thin strip.
  const int w = 4, h = 256;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Dividing by h - 1 makes the last row exactly t = 1, so the gradient reaches its end
      // colour. The top row becomes (31, 51, 87).
      double t = double(j) / (h - 1);
      uint8_t* p = &px[(size_t(j) * w + size_t(i)) * 4];
      p[0] = uint8_t(std::lround(255 * (0.12 - 0.09 * t)));
      p[1] = uint8_t(std::lround(255 * (0.2 - 0.14 * t)));
      p[2] = uint8_t(std::lround(255 * (0.34 - 0.24 * t)));
      p[3] = 255;
    }
  png(out, "textures/ui/truck/backdrop.png", w, h, px);
}

// --- widgets -------------------------------------------------------------------------------

using tools::rect;
/// A rectangle of the given size, anchored at one point of its parent.
Json at(double ax, double ay, double x, double y, double w, double h) { return tools::rectAt(ax, ay, x, y, w, h); }
// Upright the level list and header are drawn larger (tools::kPortraitScale), on a
// column this many units wide, so cards and text suit a thumb.
using tools::kPortraitScale;
// Multiplied by kPortraitScale this gives 1280 again, the reference width in canvasObject. A
// column this wide, drawn at that scale, therefore spans the reference width; change the two 1280s
// together.
constexpr double kPortraitWidth = 1280 / kPortraitScale;
// Covers the parent, less the inset on all four sides. The size is relative to the parent and the
// pivot is central, so the inset counts twice: fill(14) gives -28, which leaves 14 at each edge.
Json fill(double inset = 0) { return rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}, {-2 * inset, -2 * inset}); }
// Base of the widgets. The rectangle is always components[0], and later code relies on the
// positions: image puts its Image at [1], label its Text at [1], and button its Button at [2].
// Insert new components after these. Without an id the key is left out, so bindings cannot refer
// to that object through one.
Json ui(const std::string& name, Json rt, const std::string& id = "") {
  Json o;
  if (!id.empty()) o["id"] = id;
  o["name"] = name;
  o["components"] = Json::array({rt});
  return o;
}
// The text does not take part in hit tests, so a press on it reaches the button or card behind.
// Horizontal overflow lets a long text run past its rectangle instead of wrapping.
Json label(const std::string& name, const std::string& text, int size, Json rt, const std::string& align = "MiddleCenter",
           Json color = kText) {
  Json o = ui(name, rt);
  o["components"].push_back({{"type", "Text"}, {"text", text}, {"fontSize", size}, {"alignment", align}, {"color", color},
                             {"horizontalOverflow", "Overflow"}, {"raycastTarget", false}});
  return o;
}
// A sprite also switches preserveAspect on; pass an empty sprite for a plain coloured rectangle.
// With raycast left on, the image catches presses, so decoration placed inside a button passes
// false.
Json image(const std::string& name, Json rt, Json color, const std::string& sprite = "", bool raycast = true) {
  Json o = ui(name, rt);
  Json img = {{"type", "Image"}, {"color", color}};
  if (!sprite.empty()) {
    img["sprite"] = sprite;
    img["preserveAspect"] = true;
  }
  if (!raycast) img["raycastTarget"] = false;
  o["components"].push_back(img);
  return o;
}
/// A panel with a thin accent line along its top.
Json panel(const std::string& name, Json rt, Json color = kPanel, Json edge = kEdge) {
  Json o = image(name, rt, color);
  // The edge becomes children[0] of the panel. Code that picks a panel's children by index, as
  // showroom does with its action bar, has to count from 1.
  add(o, image("Edge", rect({0, 1}, {1, 1}, {0.5, 1}, {0, 0}, {0, 4}), edge, "", false));
  return o;
}
// Describes one call made by a widget's event. Without a type the key is omitted, the form used
// for SetActive on the object itself. The null test drops only a missing argument: show("shop",
// false) still writes "arg": false, and SelectLevel for the first card still writes 0.
Json binding(const std::string& target, const std::string& type, const std::string& op, Json arg = nullptr) {
  Json b = {{"target", refTo(target)}};
  if (!type.empty()) b["type"] = type;
  b["call"] = op;
  if (!arg.is_null()) b["arg"] = arg;
  return b;
}
Json show(const std::string& target, bool on) { return binding(target, "", "SetActive", on); }
// Takes a list of bindings as onClick, so one press can make several calls. With an empty text no
// child is added, and callers then supply their own, such as an icon or a label with an id.
Json button(const std::string& name, const std::string& text, Json rt, Json onClick, Json color, int size = 26,
            const std::string& id = "") {
  Json o = image(name, rt, color);
  // The JSON keeps insertion order, so the object is rebuilt to put the id first, as ui does. Only
  // the name and components are carried over, so this has to happen before any children are added.
  if (!id.empty()) o = Json{{"id", id}, {"name", o["name"]}, {"components", o["components"]}};
  o["components"].push_back({{"type", "Button"}, {"onClick", onClick}, {"pressedColor", col(0.75, 0.75, 0.75)}});
  if (!text.empty()) add(o, label("Text", text, size, fill()));
  return o;
}
/// A button with an icon left of its text.
Json iconButton(const std::string& name, const std::string& text, const std::string& iconName, Json rt, Json onClick, Json color,
                int size = 24) {
  // The empty text stops button from adding its centred label, which would lie over the icon. The
  // label added below starts at 56: 14 margin, 34 icon and 8 gap. Its width of -60 leaves 4 free
  // on the right.
  Json o = button(name, "", rt, onClick, color);
  add(o, image("Icon", rect({0, 0.5}, {0, 0.5}, {0, 0.5}, {14, 0}, {34, 34}), kText, iconPath(iconName), false));
  add(o, label("Text", text, size, rect({0, 0}, {1, 1}, {0, 0.5}, {56, 0}, {-60, 0}), "MiddleLeft"));
  return o;
}

// --- the truck menu ---------------------------------------------------------------------------

Json header() {
  // The height of 76 is built into the level list and the showroom, which leave that much free at
  // the top; change them together. The edge colour is fully transparent, so no accent line is
  // seen.
  Json bar = panel("Header", rect({0, 1}, {1, 1}, {0.5, 1}, {0, 0}, {0, 76}), col(0.05, 0.07, 0.12, 0.96), col(0, 0, 0, 0));
  add(bar, image("Logo", at(0, 0.5, 24, 0, 44, 44), kEdge, iconPath("truck"), false));
  add(bar, label("Title", "MOTORPOOL", 32, at(0, 0.5, 80, 6, 300, 40), "MiddleLeft"));
  add(bar, label("Subtitle", "TRUCK ROUTES", 16, at(0, 0.5, 82, -20, 300, 20), "MiddleLeft", kEdge));
  Json coins = image("Coin Box", at(1, 0.5, -24, 0, 230, 52), kPanelLight);
  add(coins, image("Coin Icon", at(0, 0.5, 10, 0, 36, 36), kGold, iconPath("coin"), false));
  Json total = label("Coins", "0", 30, rect({0, 0}, {1, 1}, {0, 0.5}, {56, 0}, {-68, 0}), "MiddleRight", kGold);
  // The single coin display. LevelSelect, VehicleSelect and UpgradeSystem all refer to this id,
  // and since the header belongs to neither screen it stays visible when they swap.
  total["id"] = "coinsText";
  add(coins, total);
  add(bar, coins);
  tools::addPortrait(bar, rect({0.5, 1}, {0.5, 1}, {0.5, 1}, {0, 0}, {kPortraitWidth, 76}), kPortraitScale);
  return bar;
}

// The whole card is one button that passes the level's index to SelectLevel. The parts inside it,
// the lock included, have hit tests switched off, so a press on a locked card reaches the same
// call. The ids best, stars and lock plus the index are what truckMenu lists for LevelSelect.
Json levelCard(int i) {
  const auto& l = kLevels[size_t(i)];
  const std::string n = std::to_string(i);
  Json card = button("Level " + n, "", rect({0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}),
                     {binding("manager", "LevelSelect", "SelectLevel", i)}, kPanel);
  // Replaces the empty rectangle given to button above. The size equals the grid's cellSize in
  // levelList; keep the two the same, since the offsets inside the card are measured against it.
  card["components"][0] = at(0, 0, 0, 0, 224, 330);  // placed by the row's layout
  // The width is 224 - 16 = 208. The picture is 192 x 120, so with its aspect kept it takes 208 x
  // 130 of the 208 x 140 space.
  add(card, image("Picture", rect({0, 1}, {1, 1}, {0.5, 1}, {0, -8}, {-16, 140}), kText, iconPath("level_" + n), false));
  Json badge = image("Number", at(0, 1, 14, -14, 44, 44), kEdge, "", false);
  // Players see numbers from 1, while ids, picture names and the SelectLevel argument count from
  // 0.
  add(badge, label("Text", std::to_string(i + 1), 28, fill(), "MiddleCenter", col(0.06, 0.08, 0.12)));
  add(card, badge);
  add(card, label("Name", l.name, 24, rect({0, 1}, {1, 1}, {0, 1}, {16, -156}, {-32, 30}), "MiddleLeft"));
  add(card, label("Terrain", l.terrain, 16, rect({0, 1}, {1, 1}, {0, 1}, {16, -186}, {-32, 22}), "MiddleLeft", kMuted));
  Json best = label("Best Time", "Best Time 00:00", 18, rect({0, 1}, {1, 1}, {0, 1}, {16, -214}, {-32, 24}), "MiddleLeft", kText);
  best["id"] = "best" + n;
  add(card, best);
  // Shares its line with the best time: same rectangle, one text aligned left and the other right.
  Json stars = label("Stars", "", 18, rect({0, 1}, {1, 1}, {0, 1}, {16, -214}, {-32, 24}), "MiddleRight", kGold);
  stars["id"] = "stars" + n;
  add(card, stars);
  // An image and not a button of its own, because the card already takes the press.
  Json play = image("Play", rect({0, 0}, {1, 0}, {0.5, 0}, {0, 12}, {-32, 40}), kGo, "", false);
  add(play, label("Text", "PLAY", 22, fill()));
  add(card, play);
  // The lock covers the card until the level is bought; it carries the price.
  Json lock = image("Lock", fill(), col(0.02, 0.03, 0.06, 0.72), "", false);
  lock["id"] = "lock" + n;
  add(lock, image("Lock Icon", at(0.5, 0.5, 0, 40, 64, 64), kText, iconPath("lock"), false));
  // Same rectangle as PLAY above. The lock is added to the card last and so is drawn over it,
  // which makes the price take PLAY's place until the lock is hidden.
  Json price = image("Price", rect({0, 0}, {1, 0}, {0.5, 0}, {0, 12}, {-32, 40}), kEdge, "", false);
  add(price, image("Coin", at(0, 0.5, 10, 0, 26, 26), col(0.06, 0.08, 0.12), iconPath("coin"), false));
  add(price, label("Text", std::to_string(l.price), 22, rect({0, 0}, {1, 1}, {0, 0.5}, {42, 0}, {-50, 0}), "MiddleLeft",
                   col(0.06, 0.08, 0.12)));
  add(lock, price);
  add(card, lock);
  return card;
}

// Three buttons whose position, 0 to 2, is at once the argument of SelectControl and the number in
// the mark's id. truckMenu lists the marks in that order, so reordering the names here has to be
// matched there and in the controls the numbers select.
Json controlChoice() {
  Json box = panel("Controls", at(0, 0, 40, 24, 560, 96), kPanel);
  add(box, label("Label", "CONTROLS", 18, at(0, 1, 16, -12, 200, 22), "MiddleLeft", kMuted));
  Json row = ui("Choices", rect({0, 0}, {1, 0}, {0.5, 0}, {0, 10}, {-24, 50}));
  row["components"].push_back({{"type", "HorizontalLayoutGroup"}, {"spacing", 10}, {"childForceExpandHeight", true}});
  const char* names[] = {"ARROWS", "WHEEL", "TILT"};
  const char* iconsOf[] = {"arrows", "wheel", "tilt"};
  for (int id = 0; id < 3; ++id) {
    // The chosen set shows an underline and a check (ControllSelection moves it, and marks the stored one on opening).
    Json onClick = {binding("manager", "ControllSelection", "SelectControl", id)};
    Json b = iconButton(std::string("Control ") + names[id], names[id], iconsOf[id], at(0, 0, 0, 0, 170, 50), onClick,
                        kPanelLight, 20);
    // The check is a child of the underline, so switching this one object shows or hides both.
    Json mark = image("Selected", rect({0, 0}, {1, 0}, {0.5, 0}, {0, 0}, {0, 4}), kEdge, "", false);
    mark["id"] = "controlMark" + std::to_string(id);
    mark["active"] = false;
    add(mark, image("Check", at(1, 0, -6, 10, 26, 26), kEdge, iconPath("check"), false));
    add(b, mark);
    add(row, b);
  }
  add(box, row);
  // Upright the two boxes are stacked: the night box takes 24 to 120 from the bottom, and 16 of
  // gap puts this one at 136.
  tools::addPortrait(box, at(0.5, 0, 0, 136, kPortraitWidth - 80, 96));
  return box;
}

// The Toggle component sits on the wide strip, so the text and moon belong to the pressable area
// and not just the small box. LevelSelect holds a reference to nightToggle and is also called when
// its value changes.
Json nightToggle() {
  Json box = panel("Night", at(1, 0, -40, 24, 300, 96), kPanel);
  add(box, label("Label", "TIME OF DAY", 18, at(0, 1, 16, -12, 200, 22), "MiddleLeft", kMuted));
  Json toggle = image("Night Toggle", rect({0, 0}, {1, 0}, {0.5, 0}, {0, 10}, {-24, 50}), kPanelLight);
  toggle["id"] = "nightToggle";
  Json check = image("Box", at(0, 0.5, 12, 0, 36, 36), col(0.03, 0.05, 0.09));
  // The Toggle's graphic: the toggle shows or hides this check with its state, so it needs the id
  // used in the reference below.
  Json mark = image("Checkmark", fill(4), kEdge, iconPath("check"), false);
  mark["id"] = "nightCheck";
  add(check, mark);
  add(toggle, check);
  add(toggle, image("Moon", at(0, 0.5, 60, 0, 30, 30), col(0.75, 0.82, 1), iconPath("moon"), false));
  add(toggle, label("Text", "NIGHT DRIVE", 22, rect({0, 0}, {1, 0.999}, {0, 0.5}, {100, 0}, {-104, 0}), "MiddleLeft"));
  toggle["components"].push_back({{"type", "Toggle"}, {"isOn", false}, {"graphic", refTo("nightCheck")},
                                  {"onValueChanged", {binding("manager", "LevelSelect", "SetNightMode")}}});
  add(box, toggle);
  tools::addPortrait(box, at(0.5, 0, 0, 24, kPortraitWidth - 80, 96));
  return box;
}

Json levelList() {
  // The size is 76 less than the screen and the centre is 38 lower, so the list starts right under
  // the header and still ends at the screen's bottom. The backdrop below uses the opposite numbers
  // to cover the strip behind the header again.
  Json list = ui("Level Select", rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, -38}, {0, -76}), "levelSelect");
  Json back = image("Backdrop", rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, 38}, {0, 76}), kText, iconPath("backdrop"), false);
  back["components"][1]["preserveAspect"] = false;
  // Runs on far below the column, so a taller phone shows no bare band.
  tools::addPortrait(back, rect({0, 1}, {1, 1}, {0.5, 1}, {0, 76}, {0, 2400}));
  add(list, back);
  add(list, button("Back", "< START", at(0, 1, 40, -18, 140, 44), {binding("manager", "MainMenu", "LoadLevel", "Start")},
                   kPanelLight, 20));
  add(list, button("Settings", "SETTINGS", at(1, 1, -40, -18, 170, 44), {{{"target", refTo("settingsPanel")}, {"call", "SetActive"}, {"arg", true}}},
                   kPanelLight, 20));
  Json heading = label("Heading", "CHOOSE A ROUTE", 36, at(0, 1, 200, -16, 600, 48), "MiddleLeft");
  tools::addPortrait(heading, at(0, 1, 40, -80, kPortraitWidth - 80, 48));
  add(list, heading);
  Json hint = label("Hint", "Buy a route with coins, then pick your truck.", 18, at(0, 1, 202, -58, 700, 24), "MiddleLeft", kMuted);
  tools::addPortrait(hint, at(0, 1, 42, -128, kPortraitWidth - 80, 24));
  add(list, hint);
  // One row in landscape, three columns in portrait.
  Json row = ui("Levels", at(0.5, 0.5, 0, 12, 1200, 330));
  row["components"].push_back({{"type", "GridLayoutGroup"}, {"cellSize", {224, 330}}, {"spacing", {16, 16}},
                               {"constraintCount", int(kLevels.size())}, {"childAlignment", "MiddleCenter"}});
  // Three columns need 3 * 224 + 2 * 16 = 704. Five cards then take two rows, 2 * 330 + 16 = 676
  // high; a seventh card would need a third row and more height here.
  tools::addPortrait(row, at(0.5, 1, 0, -172, 3 * 224 + 2 * 16, 2 * 330 + 16), 1, 3);
  for (int i = 0; i < int(kLevels.size()); ++i) add(row, levelCard(i));
  add(list, row);
  add(list, controlChoice());
  add(list, nightToggle());
  // The header is drawn scaled too, so its 76 units become 76 * kPortraitScale and the list has to
  // start that much lower.
  tools::addPortrait(list, rect({0.5, 1}, {0.5, 1}, {0.5, 1}, {0, -76 * kPortraitScale}, {kPortraitWidth, 1345}), kPortraitScale);
  return list;
}

// The kind, in lower case, is the prefix of the ids: "ENGINE" gives engineLevel, engineBuy and
// enginePrice. showroom refers to exactly these names, so a renamed kind needs its references
// renamed too. The op is the UpgradeSystem method the button calls.
Json upgradeRow(const std::string& kind, const std::string& iconName, const std::string& what, const std::string& op, int index) {
  // Rows are 100 high and 112 apart: they start 70, 182 and 294 below the panel's top, so the
  // third ends at 394 of the 420 available. A fourth needs a taller panel.
  Json row = image(kind, at(0, 1, 16, -70 - 112.0 * index, 328, 100), kPanelLight);
  add(row, image("Icon", at(0, 0.5, 14, 8, 48, 48), kEdge, iconPath(iconName), false));
  add(row, label("Name", kind, 22, at(0, 1, 74, -10, 160, 28), "MiddleLeft"));
  add(row, label("What", what, 15, at(0, 1, 74, -36, 240, 18), "MiddleLeft", kMuted));
  std::string lower = kind;
  // tolower is defined for unsigned char values and EOF; taking the character as unsigned char
  // keeps a negative char from being passed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  Json level = label("Level", "0 /7", 22, at(0, 0, 74, 8, 90, 30), "MiddleLeft", kGold);
  level["id"] = lower + "Level";
  add(row, level);
  Json buy = button("Upgrade", "", at(1, 0, -10, 8, 130, 34), {binding("carSelect", "UpgradeSystem", op)}, kGo, 26,
                    lower + "Buy");
  // At the maximum the button is done: a muted grey with "Completed", not a green price.
  buy["components"][2]["disabledColor"] = col(0.45, 0.5, 0.58, 0.9);
  // Added by hand because the button was made without text: this label needs an id so that
  // UpgradeSystem can write the price or "Completed" into it.
  Json price = label("Price", "", 20, fill());
  price["id"] = lower + "Price";
  add(buy, price);
  add(row, buy);
  return row;
}

// Starts hidden. The Upgrades button in the showroom opens it through ToggleUpgradeMenu, and the X
// hides it directly with SetActive.
Json upgradePanel() {
  Json p = panel("Upgrade Panel", at(1, 0.5, -24, -10, 360, 420), kPanel);
  p["id"] = "upgradePanel";
  p["active"] = false;
  add(p, label("Heading", "UPGRADES", 28, at(0, 1, 18, -14, 240, 40), "MiddleLeft"));
  add(p, button("Close", "X", at(1, 1, -12, -14, 40, 40), {show("upgradePanel", false)}, kPanelLight, 22));
  add(p, upgradeRow("ENGINE", "engine", "More pulling power", "EngineUpgrade", 0));
  add(p, upgradeRow("SPEED", "speed", "Higher top speed", "SpeedUpgrade", 1));
  add(p, upgradeRow("FUEL", "fuel", "A tank that lasts longer", "FuelUpgrade", 2));
  return p;
}

Json paintColumn() {
  Json p = panel("Paint", at(0, 0.5, 24, -10, 150, 420), kPanel);
  add(p, image("Icon", at(0.5, 1, -36, -30, 30, 30), kEdge, iconPath("brush"), false));
  add(p, label("Heading", "PAINT", 22, at(0.5, 1, 14, -30, 80, 30), "MiddleCenter"));
  Json grid = ui("Swatches", at(0.5, 1, 0, -60, 126, 340));
  // Two columns of 56 with a gap of 14 make the width of 126; eight swatches take four rows, 4 *
  // 56 + 3 * 14 = 266 of the 340 available.
  grid["components"].push_back({{"type", "GridLayoutGroup"}, {"cellSize", {56, 56}}, {"spacing", {14, 14}}, {"constraintCount", 2}});
  // Upright the column lies down as one row of swatches under the heading.
  tools::addPortrait(grid, at(0.5, 1, 0, -56, 8 * 56 + 7 * 14, 56), 1, 8);
  // Upright, 212 clears what lies below: the action bar ends at 20 + 92 = 112, the lock and buy
  // row over it takes 12 + 68 more, to 192, and 20 is left as a gap.
  tools::addPortrait(p, at(0.5, 0, 0, 212, kPortraitWidth - 40, 130));
  for (size_t i = 0; i < kPaints.size(); ++i) {
    // The rectangle has no size because the grid sets it. The index passed to SetColor points into
    // the Colors list that truckMenu builds from the same palette, so the swatch and the colour
    // applied agree.
    Json sw = button("Colour " + std::to_string(i), "", {{"type", "RectTransform"}},
                     {binding("manager", "ColorPicker", "SetColor", int(i))}, col(1, 1, 1, 0.9));
    sw["components"][1]["sprite"] = iconPath("round");
    // Inset by 5 over the near-white disc, so a pale ring stays visible round the paint; without
    // it the black paint would be lost against the dark panel.
    add(sw, image("Paint", fill(5), col(kPaints[i].r, kPaints[i].g, kPaints[i].b), iconPath("round"), false));
    add(grid, sw);
  }
  add(p, grid);
  return p;
}

// The second screen, hidden until a route is chosen. VehicleSelect and UpgradeSystem sit on this
// object itself, which is why its buttons target carSelect. Changing or buying a truck is followed
// by LoadUpgrade in the same list of calls, so keep that pair on any new button that switches
// trucks.
Json showroom() {
  Json s = ui("Car Select", rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, -38}, {0, -76}), "carSelect");
  s["active"] = false;
  add(s, button("Back", "< ROUTES", at(0, 1, 24, -18, 150, 44), {show("levelSelect", true), show("carSelect", false)},
                kPanelLight, 20));
  add(s, label("Heading", "GARAGE", 36, at(0, 1, 196, -16, 400, 48), "MiddleLeft"));
  // Upright (in the showroom's own units, 800 wide at touch size) the truck stands in the
  // middle with the arrows at the screen's edges, its card above, paint and actions below.
  add(s, button("Previous", "", at(0, 0.5, 196, -10, 72, 110),
                {binding("carSelect", "VehicleSelect", "PrevVehicle"), binding("carSelect", "UpgradeSystem", "LoadUpgrade")},
                col(0.05, 0.07, 0.12, 0.7)));
  // Sets the child list outright, which loses nothing because a button made with an empty text has
  // no children yet. back() means the button just added, so this and the portrait call have to
  // come before the next add.
  s["children"].back()["children"] =
      Json::array({image("Icon", fill(14), kText, iconPath("chevron_left"), false)});
  tools::addPortrait(s["children"].back(), at(0, 0.5, 16, 40, 72, 110));
  // The truck card takes 24 + 360 = 384 from the right edge; 400 puts the arrow 16 beyond it.
  add(s, button("Next", "", at(1, 0.5, -400, -10, 72, 110),
                {binding("carSelect", "VehicleSelect", "NextVehicle"), binding("carSelect", "UpgradeSystem", "LoadUpgrade")},
                col(0.05, 0.07, 0.12, 0.7)));
  s["children"].back()["children"] =
      Json::array({image("Icon", fill(14), kText, iconPath("chevron_right"), false)});
  tools::addPortrait(s["children"].back(), at(1, 0.5, -16, 40, 72, 110));
  add(s, paintColumn());
  // Bottom bar: the lock and price of a truck not owned, buy, upgrades and drive.
  Json bar = panel("Actions", at(0.5, 0, -190, 20, 860, 96), kPanel);
  // Shares the 860 wide bar with three buttons: the lock spans 14 to 264, buy 278 to 448, upgrades
  // 458 to 648 and drive 666 to 846. Widening one means moving its neighbours.
  Json lock = image("Lock", at(0, 0.5, 14, 0, 250, 68), kPanelLight);
  lock["id"] = "truckLock";
  add(lock, image("Lock Icon", at(0, 0.5, 12, 0, 40, 40), kText, iconPath("lock"), false));
  add(lock, image("Coin", at(0, 0.5, 66, 0, 30, 30), kGold, iconPath("coin"), false));
  Json value = label("Price", "0", 28, rect({0, 0}, {1, 1}, {0, 0.5}, {104, 0}, {-112, 0}), "MiddleLeft", kGold);
  value["id"] = "truckPrice";
  add(lock, value);
  add(bar, lock);
  Json buy = button("Buy", "BUY", at(0, 0.5, 278, 0, 170, 68),
                    {binding("carSelect", "VehicleSelect", "BuyVehicle"), binding("carSelect", "UpgradeSystem", "LoadUpgrade")},
                    kEdge, 28, "buyButton");
  // children[0] is the label that button added and components[1] its Text: dark letters read
  // better on amber than the default white.
  buy["children"][0]["components"][1]["color"] = col(0.06, 0.08, 0.12);
  add(bar, buy);
  // LoadUpgrade is listed before the toggle, so the figures are loaded before the panel opens. The
  // panel is handed over as a reference argument.
  add(bar, iconButton("Upgrades", "UPGRADES", "engine", at(1, 0.5, -212, 0, 190, 68),
                      {binding("carSelect", "UpgradeSystem", "LoadUpgrade"),
                       binding("carSelect", "UpgradeSystem", "ToggleUpgradeMenu", refTo("upgradePanel"))},
                      kPanelLight, 22));
  Json drive = button("Drive", "DRIVE", at(1, 0.5, -14, 0, 180, 68), {binding("carSelect", "VehicleSelect", "SelectVehicle")}, kGo,
                      30, "driveButton");
  // components[2] is the Button, after the rectangle and the image.
  drive["components"][2]["disabledColor"] = col(0.3, 0.3, 0.32, 0.45);  // a truck not owned: buy it first
  add(bar, drive);
  // Upright: upgrades and drive in the bar, the price and buy of a truck not owned
  // in a row of their own just over it (nothing there once it is owned).
  const double half = (kPortraitWidth - 40 - 3 * 14) / 2;
  tools::addPortrait(bar, at(0.5, 0, 0, 20, kPortraitWidth - 40, 92));
  // The indices follow the order of the add calls above, with 0 being the panel's edge: 1 lock, 2
  // buy, 3 upgrades, 4 drive. Adding something to the bar in between shifts them without any
  // error. The first two are anchored to the bar's top and lie outside it.
  tools::addPortrait(bar["children"][1], at(0, 1, 14, 12 + 68, half, 68));
  tools::addPortrait(bar["children"][2], at(1, 1, -14, 12 + 68, half, 68));
  tools::addPortrait(bar["children"][3], at(0, 0, 14, 12, half, 68));
  tools::addPortrait(bar["children"][4], at(1, 0, -14, 12, half, 68));
  add(s, bar);
  // The shown truck's name and figures, right of the stage (the upgrade panel opens over them).
  Json card = panel("Truck Card", at(1, 0.5, -24, 40, 360, 200), kPanel);
  Json name = label("Name", "", 30, at(0, 1, 18, -16, 330, 40), "MiddleLeft");
  name["id"] = "truckName";
  add(card, name);
  Json figures = label("Figures", "", 19, at(0, 1, 18, -66, 330, 120), "UpperLeft", kMuted);
  figures["id"] = "truckFigures";
  add(card, figures);
  tools::addPortrait(card, at(0.5, 1, 0, -80, kPortraitWidth - 40, 150));
  add(s, card);
  Json upgrades = upgradePanel();
  // Takes the same top position as the truck card. It is added after the card, so when opened it
  // is drawn over it.
  tools::addPortrait(upgrades, at(0.5, 1, 0, -80, 360, 420));
  add(s, upgrades);
  // Ties the rows of upgradePanel to the component. The ids come from upgradeRow, and the price
  // lists are indexed by the current level.
  Json upgradeSystem = {{"type", "UpgradeSystem"},
                   {"maxUpgradeLevel", kMaxUpgrade},
                   {"ScoreTXT", refTo("coinsText")},
                   {"EngineTXT", refTo("engineLevel")},
                   {"SpeedTXT", refTo("speedLevel")},
                   {"FuelTXT", refTo("fuelLevel")},
                   {"enginePrice", kEnginePrice},
                   {"speedPrice", kSpeedPrice},
                   {"fuelPrice", kFuelPrice},
                   {"enginePriceText", refTo("enginePrice")},
                   {"speedPriceText", refTo("speedPrice")},
                   {"fuelPriceText", refTo("fuelPrice")},
                   {"Shop", refTo("shop")},
                   {"engineButton", refTo("engineBuy")},
                   {"speedButton", refTo("speedBuy")},
                   {"fuelButton", refTo("fuelBuy")}};
  // Both lists are filled in one loop over the catalogue, so entry i of Values is the price of
  // entry i of vehicles. Sorting or filtering one alone would charge the wrong price.
  Json trucks = Json::array(), truckPrices = Json::array();
  for (const auto& t : tools::trucks::kTrucks) {
    trucks.push_back(std::string("templates/truck/") + t.file + ".json");
    truckPrices.push_back(t.price);
  }
  Json vehicles = {{"type", "VehicleSelect"},
                   {"vehicles", trucks},
                   {"point", refTo("truckPoint")},
                   {"Values", truckPrices},
                   {"Lock", refTo("truckLock")},
                   {"Shop", refTo("shop")},
                   {"Buy", refTo("buyButton")},
                   {"TotalScore", refTo("coinsText")},
                   {"VehicleValue", refTo("truckPrice")},
                   {"Loading", refTo("loading")},
                   {"LevelNameDay", "MainLevel"},
                   {"LevelNameNight", "MainLevelNight"},
                   {"VehicleName", refTo("truckName")},
                   {"VehicleFigures", refTo("truckFigures")},
                   {"Drive", refTo("driveButton")}};
  // Pushed after the rectangle, which has to remain components[0].
  s["components"].push_back(vehicles);
  s["components"].push_back(upgradeSystem);
  tools::addPortrait(s, rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, -38 * kPortraitScale}, {0, -76}), kPortraitScale);
  return s;
}

// A dialog over everything but the loading screen. The dimmed sheet fills the canvas and keeps its
// hit test on, so presses beside the box do not reach the menu below; OK hides the sheet and the
// box with it.
Json shop() {
  Json dim = image("Shop", fill(), kDim);
  dim["id"] = "shop";
  dim["active"] = false;
  Json box = panel("Box", at(0.5, 0.5, 0, 0, 560, 300), kPanel);
  // Sets the pivot explicitly, so position and size are measured from the centre here and from the
  // top or bottom edge for the children below.
  box["components"][0]["pivot"] = {0.5, 0.5};
  add(box, image("Coin", at(0.5, 1, 0, -40, 72, 72), kGold, iconPath("coin"), false));
  box["children"].back()["components"][0]["pivot"] = {0.5, 1};
  add(box, label("Heading", "NOT ENOUGH COINS", 34, at(0.5, 1, 0, -124, 520, 44)));
  box["children"].back()["components"][0]["pivot"] = {0.5, 1};
  add(box, label("Text", "Finish routes and pick up coins on the road to earn more.", 20, at(0.5, 1, 0, -172, 520, 30), "MiddleCenter",
                 kMuted));
  box["children"].back()["components"][0]["pivot"] = {0.5, 1};
  add(box, button("OK", "OK", at(0.5, 0, 0, 24, 180, 56), {show("shop", false)}, kEdge, 26));
  box["children"].back()["components"][0]["pivot"] = {0.5, 0};
  // Wide enough upright for the line of text, which runs to the box's edges sideways.
  tools::addPortrait(box, at(0.5, 0.5, 0, 0, 640, 300), kPortraitScale);
  add(dim, box);
  return dim;
}

// Covers the screen while the next scene loads. MainMenu and VehicleSelect hold the reference to
// it. Like the shop's sheet it keeps its hit test on, so the menu behind cannot be pressed.
Json loadingOverlay(const std::string& hint) {
  Json o = image("Loading", fill(), kText, iconPath("backdrop"));
  o["components"][1]["preserveAspect"] = false;
  o["id"] = "loading";
  o["active"] = false;
  add(o, image("Truck", at(0.5, 0.5, 0, 60, 120, 120), kEdge, iconPath("truck"), false));
  o["children"].back()["components"][0]["pivot"] = {0.5, 0.5};
  add(o, label("Text", "LOADING...", 40, at(0.5, 0.5, 0, -30, 600, 50)));
  o["children"].back()["components"][0]["pivot"] = {0.5, 0.5};
  add(o, label("Hint", hint, 20, at(0.5, 0.5, 0, -80, 900, 30), "MiddleCenter", kMuted));
  o["children"].back()["components"][0]["pivot"] = {0.5, 0.5};
  // The hint's 900 units are wider than the upright column, so it gets the column's width less 40.
  tools::addPortrait(o["children"].back(), at(0.5, 0.5, 0, -80, kPortraitWidth - 40, 30));
  tools::addPortrait(o, fill(), kPortraitScale);
  return o;
}

// Shared by both scenes, so the layout numbers mean the same in each: they are units of a 1280 x
// 720 screen, scaled to the real one.
Json canvasObject() {
  Json c;
  c["name"] = "Canvas";
  c["components"] = Json::array({{{"type", "RectTransform"}},
                                 {{"type", "Canvas"}, {"scaleMode", "ScaleWithScreenSize"}, {"referenceResolution", {1280, 720}},
                                  {"matchWidthOrHeight", 0.5}, {"screenMatchMode", "Expand"}}});
  return c;
}

Json meshObject(const std::string& name, const std::string& primitive, const std::string& material, Json pos, Json scale) {
  Json o = {{"name", name}, {"position", pos}, {"scale", scale}};
  o["components"] = Json::array({{{"type", "MeshRenderer"}, {"primitive", primitive}, {"materials", {material}}}});
  return o;
}

// Writes the material file as a side effect and returns its path for use in a mesh, so calling it
// twice with one name writes the same file twice.
std::string material(Out& out, const std::string& name, Json body) {
  std::string rel = "materials/ui/truck/" + name + ".json";
  out.json(rel, body);
  return rel;
}

// Builds the scenery and writes its four materials. The one named "stage" is also used by the
// splash's floor through its path, so it cannot be renamed here alone.
Json stage(Out& out) {
  auto lit = [](double r, double g, double b) { return Json{{"kind", "lit"}, {"color", col(r, g, b)}}; };
  std::string floor = material(out, "floor", lit(0.16, 0.18, 0.22));
  std::string disc = material(out, "stage", lit(0.42, 0.44, 0.48));
  std::string rim = material(out, "stage_rim", Json{{"kind", "unlit"}, {"color", col(0.98, 0.62, 0.12)}});
  std::string wall = material(out, "wall", lit(0.1, 0.13, 0.2));
  Json objects = Json::array();
  objects.push_back(meshObject("Floor", "Plane", floor, vec(0, -0.02, 0), vec(12, 1, 12)));
  objects.push_back(meshObject("Back Wall", "Box", wall, vec(0, 10, -22), vec(90, 24, 1)));
  // The rim is wider than the stage (11.4 against 11) and sits a little lower, so it shows as a
  // glowing amber ring; being unlit, it keeps its colour whatever the lights do.
  objects.push_back(meshObject("Stage Rim", "Cylinder", rim, vec(0, 0.08, 0), vec(11.4, 0.16, 11.4)));
  objects.push_back(meshObject("Stage", "Cylinder", disc, vec(0, 0.12, 0), vec(11, 0.2, 11)));
  // The truck rests on this (its body falls until it meets something).
  Json ground = {{"name", "Stage Floor"}, {"position", vec(0, -0.3, 0)}};
  // The box is 1 high and centred at -0.3, so its top is at 0.2, close to the visible stage.
  // Moving the stage means moving this too, or the truck would float or sink.
  ground["components"] = Json::array({{{"type", "BoxCollider"}, {"size", vec(60, 1, 60)}}});
  objects.push_back(ground);
  // A marker with no components: VehicleSelect gets it as its point. At height 1.5 it is 1.3 above
  // the collider's top, which leaves room for a truck to drop onto the stage.
  Json point = {{"id", "truckPoint"}, {"name", "Truck Point"}, {"position", vec(0, 1.5, 0)}, {"rotation", vec(0, 330, 0)}};
  point["components"] = Json::array();
  objects.push_back(point);
  return objects;
}

// The distances are written even when fog is off; the flag decides. In the menu the wall at z =
// -22 is 37.5 from the camera along z, so linear fog from 30 to 70 hides about 19 percent of it.
// The fog colour equals the camera's background, so far things fade into it.
Json renderSettings(bool fog) {
  Json r = {{"name", "Render Settings"}};
  r["components"] = Json::array({{{"type", "SceneRenderSettings"}, {"ambientLight", col(0.42, 0.45, 0.55)}, {"fog", fog},
                                  {"fogColor", col(0.06, 0.08, 0.13)}, {"fogMode", "Linear"}, {"fogStartDistance", 30},
                                  {"fogEndDistance", 70}}});
  return r;
}

Json camera(Json pos, Json rot, Json background) {
  Json c = {{"id", "camera"}, {"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", pos}, {"rotation", rot}};
  c["components"] = Json::array({{{"type", "Camera"}, {"fieldOfView", 40}, {"farClipPlane", 200}, {"clearFlags", "SolidColor"},
                                  {"backgroundColor", background}}});
  return c;
}

// Range and spot angle are written only when above 0, otherwise the keys are left out. A
// directional light passes 0, 0 merely to reach the shadows argument.
Json light(const std::string& name, const std::string& kind, Json pos, Json rot, Json color, double intensity, double range = 0,
           double angle = 0, const std::string& shadows = "None") {
  Json l = {{"type", "Light"}, {"lightType", kind}, {"color", color}, {"intensity", intensity}, {"shadows", shadows}};
  if (range > 0) l["range"] = range;
  if (angle > 0) l["spotAngle"] = angle;
  Json o = {{"name", name}, {"position", pos}, {"rotation", rot}};
  o["components"] = Json::array({l});
  return o;
}

// Assembles the scene and, through stage, also writes material files. The widgets refer to objects
// by id (manager, carSelect, loading and so on), so a renamed id has to be changed on both sides.
Json truckMenu(Out& out) {
  Json objects = Json::array();
  objects.push_back(renderSettings(true));
  objects.push_back(camera(vec(-1.8, 4.4, 15.5), vec(11, 180, 0), col(0.06, 0.08, 0.13)));
  objects.push_back(light("Key Light", "Directional", vec(0, 10, 0), vec(55, 200, 0), col(1, 0.96, 0.9), 1.0, 0, 0, "Soft"));
  objects.push_back(light("Spot Left", "Spot", vec(-6, 7, 5), vec(50, 130, 0), col(1, 0.75, 0.45), 2.2, 20, 45));
  objects.push_back(light("Spot Right", "Spot", vec(6, 7, 5), vec(50, 230, 0), col(0.55, 0.7, 1), 2.0, 20, 45));
  for (auto& o : stage(out)) objects.push_back(o);

  Json manager = {{"id", "manager"}, {"name", "Menu"}};
  // Four parallel lists in catalogue order. Their index is the number a level card passes to
  // SelectLevel, so the lock, best time, stars and price at one position belong to the same level.
  Json locks = Json::array(), best = Json::array(), stars = Json::array(), prices = Json::array();
  for (size_t i = 0; i < kLevels.size(); ++i) {
    locks.push_back(refTo("lock" + std::to_string(i)));
    best.push_back(refTo("best" + std::to_string(i)));
    stars.push_back(refTo("stars" + std::to_string(i)));
    prices.push_back(kLevels[i].price);
  }
  Json colors = Json::array();
  // Same palette and order as the swatches in paintColumn, whose index SetColor receives.
  for (auto& p : kPaints) colors.push_back(col(p.r, p.g, p.b));
  manager["components"] = Json::array({
      {{"type", "MainUtility"}, {"startingScore", 1400}, {"xResolution", 1280}, {"yResolution", 720}},
      {{"type", "MainMenu"}, {"Loading", refTo("loading")}},
      {{"type", "LevelSelect"},
       {"Locks", locks},
       {"TotalCoins", refTo("coinsText")},
       {"levelValues", prices},
       {"Shop", refTo("shop")},
       {"LevelSelectMenu", refTo("levelSelect")},
       {"CarSelectMenu", refTo("carSelect")},
       {"nightMode", refTo("nightToggle")},
       {"bestTime", best},
       {"bestStars", stars}},
      {{"type", "ControllSelection"}, {"marks", {refTo("controlMark0"), refTo("controlMark1"), refTo("controlMark2")}}},
      {{"type", "ColorPicker"}, {"Colors", colors}},
  });
  objects.push_back(manager);

  Json canvas = canvasObject();
  // Later children are drawn over earlier ones: the two screens, then the header, then the shop,
  // and the loading overlay on top of them all.
  add(canvas, levelList());
  add(canvas, showroom());
  add(canvas, header());  // over the level list's backdrop
  add(canvas, shop());
  add(canvas, loadingOverlay("Tip: a fuel upgrade makes every tank last longer."));
  objects.push_back(canvas);
  // Starts hidden; the SETTINGS button in the level list activates it by this id.
  objects.push_back({{"template", "templates/settings/settings_panel.json"}, {"id", "settingsPanel"}, {"active", false}});
  // Over the navy header: amber, not the default black.
  objects.push_back({{"name", "FPS Display"}, {"components", Json::array({{{"type", "FPSDisplay"}, {"color", kGold}}})}});
  return Json{{"objects", objects}};
}

// --- the splash ------------------------------------------------------------------------------

Json splash() {
  Json objects = Json::array();
  objects.push_back(renderSettings(false));
  objects.push_back(camera(vec(0, 5, 22), vec(8, 180, 0), col(0.06, 0.08, 0.13)));
  objects.push_back(light("Key Light", "Directional", vec(0, 10, 0), vec(40, 210, 0), col(1, 0.92, 0.82), 1.2, 0, 0, "Soft"));
  // Stands behind the truck, at z = -4 with the camera at z = 22, and points back towards the
  // middle, so it outlines the truck in the accent colour.
  objects.push_back(light("Rim Light", "Spot", vec(4, 5, -4), vec(40, -45, 0), kEdge, 3, 20, 50));
  // The title truck, from the shared models, turning slowly.
  Json turn = {{"name", "Turntable"}, {"position", vec(0, 0, 0)}};
  // 20 degrees a second makes a full turn in 18 seconds. The cab, box and wheels are children of
  // this object and so turn as one.
  turn["components"] = Json::array({{{"type", "Turntable"}, {"degreesPerSecond", 20}}});
  Json cab = {{"name", "Truck Cab"}, {"position", vec(0, 0, 0)}};
  cab["components"] = Json::array({{{"type", "MeshRenderer"}, {"mesh", "models/truck_cab.glb"}}});
  Json body = {{"name", "Truck Box"}, {"position", vec(0, 0, 0)}};
  body["components"] = Json::array({{{"type", "MeshRenderer"}, {"mesh", "models/truck_box.glb"}}});
  add(turn, cab);
  add(turn, body);
  // Wheels at the cab's fit points; the left ones mirrored so their outer face points out.
  for (double z : {3.6, -1.6, -2.9})
    for (double side : {-1.0, 1.0}) {
      // For side = -1 the wheel stands at x = -1.05 and its x scale is -1, which mirrors it. Three
      // axles and two sides make six wheels.
      Json wheel = {{"name", "Wheel"}, {"position", vec(1.05 * side, 0.52, z)}, {"scale", vec(side, 1, 1)}};
      wheel["components"] = Json::array({{{"type", "MeshRenderer"}, {"mesh", "models/truck_wheel.glb"}}});
      add(turn, wheel);
    }
  objects.push_back(turn);
  // Uses the material that stage writes for the menu scene, so the splash depends on truckMenu
  // having been run into the same content folder.
  objects.push_back(meshObject("Floor", "Cylinder", "materials/ui/truck/stage.json", vec(0, -0.1, 0), vec(9, 0.2, 9)));

  Json manager = {{"name", "Splash"}};
  // The name has to match the menu scene's file name in main, "Truck Menu".
  manager["components"] = Json::array({{{"type", "Splash"}, {"scenetoLoad", "Truck Menu"}, {"waitTime", 3}}});
  objects.push_back(manager);

  Json canvas = canvasObject();
  Json title = ui("Title", at(0.5, 1, 0, -40, 900, 150));
  title["components"][0]["pivot"] = {0.5, 1};
  add(title, label("Name", "MOTORPOOL", 84, at(0.5, 1, 0, 0, 900, 96)));
  title["children"].back()["components"][0]["pivot"] = {0.5, 1};
  add(title, image("Rule", at(0.5, 1, 0, -100, 420, 5), kEdge, "", false));
  title["children"].back()["components"][0]["pivot"] = {0.5, 1};
  add(title, label("Tag", "TRUCK ROUTES", 30, at(0.5, 1, 0, -112, 900, 36), "MiddleCenter", kEdge));
  title["children"].back()["components"][0]["pivot"] = {0.5, 1};
  add(canvas, title);
  Json hint = image("Loading Bar", at(0.5, 0, 0, 40, 520, 64), kPanel);
  hint["components"][0]["pivot"] = {0.5, 0};
  add(hint, label("Text", "Loading the yard...", 24, fill(), "MiddleCenter", kMuted));
  add(canvas, hint);
  objects.push_back(canvas);
  return Json{{"objects", objects}};
}

}  // namespace

// Hands all the writing to runTool as one callback, which receives the output to write to. The
// pictures come first, then the scenes that name them; building the menu scene also writes the
// materials that the splash uses. Anything new has to go through out as well, so that the listing
// and checking modes know of it.
int main(int argc, char** argv) {
  const tools::ToolInfo tool{"truckmenu", "writes the truck game's splash and menu scenes and their pictures", ""};
  return tools::runTool(tool, argc, argv, [](const Json*, Out& out) {
    icons(out);
    for (int i = 0; i < int(kLevels.size()); ++i) levelPicture(out, i);
    backdrop(out);
    out.json("scenes/Truck Menu.json", truckMenu(out));
    out.json("scenes/Splash.json", splash());
  });
}
