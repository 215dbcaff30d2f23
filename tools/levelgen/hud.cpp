// The HUD canvas every bus scene has: touch controls, the timer, the pause,
// win, lose and loading panels.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/common/layout.h"
#include "tools/levelgen/levelgen.h"

namespace levelgen {

namespace {

/// A rectangle anchored at the point (anchor.x, anchor.y) of the parent, centred there unless a pivot is given.
ordered rect(V3 anchor, double px, double py, double w, double h, double pivotX = 0.5, double pivotY = 0.5) {
  // Only x and y of the anchor are used. With {0, 1}, the top left corner, an offset of (60, -55)
  // puts the centre 60 in from the left and 55 down, since y grows upwards.
  return tools::rectAt(anchor.x, anchor.y, px, py, w, h, pivotX, pivotY);
}
// Anchors at opposite corners with no extra size make the object fill its parent, whatever size
// that takes.
ordered stretch() {
  return {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
}
// Upright the HUD is drawn larger (tools::kPortraitScale) and what no longer fits moves.
using tools::kPortraitScale;

// The sprite key is left out when no sprite is named, leaving a plain coloured rectangle.
ordered image(ordered colour, const std::string& sprite = "") {
  ordered c = {{"type", "Image"}, {"color", colour}};
  if (!sprite.empty()) c["sprite"] = sprite;
  return c;
}
// The text fills its parent and takes no raycasts, so a touch on the words reaches the button
// under them.
ordered label(const std::string& text, int size, ordered colour = col(1, 1, 1)) {
  ordered o = object("Text");
  comp(o, stretch());
  comp(o, {{"type", "Text"}, {"text", text}, {"fontSize", size}, {"alignment", "MiddleCenter"}, {"color", colour},
           {"raycastTarget", false}});
  return o;
}
// Pressing calls the method named by call on the object whose id is target. The components go in
// as rect, image, button, and makeHud relies on this order when it gives the horn its sprite. An
// empty text adds no label child.
ordered button(const std::string& name, V3 anchor, double x, double y, double w, double h, const std::string& text,
               const std::string& target, const std::string& call, ordered colour = col(0.1, 0.16, 0.28, 0.88),
               int fontSize = 26) {
  ordered o = object(name);
  comp(o, rect(anchor, x, y, w, h));
  comp(o, image(colour));
  comp(o, {{"type", "Button"}, {"normalColor", col(1, 1, 1)}, {"pressedColor", col(0.7, 0.7, 0.7)},
           {"onClick", ordered::array({{{"target", idRef(target)}, {"call", call}}})}});
  if (!text.empty()) kid(o, label(text, fontSize));
  return o;
}
/// A hold-to-act touch control: an image with an event trigger.
ordered holdControl(const std::string& name, const std::string& id, V3 anchor, double x, double y, double w, double h,
                    const std::string& sprite, ordered colour, double rotation = 0) {
  // The rotation is about Z, in the plane of the screen, so one arrow picture serves both
  // directions: 180 turns it to point left.
  ordered o = object(name, {}, {0, 0, rotation});
  o["id"] = id;
  comp(o, rect(anchor, x, y, w, h));
  comp(o, image(colour, sprite));
  comp(o, {{"type", "EventTrigger"}});
  return o;
}
// A full-screen panel that starts hidden, with its title 110 above the centre. Callers hang info
// lines and buttons below that.
ordered panel(const std::string& name, const std::string& id, const std::string& title, ordered colour) {
  ordered o = object(name);
  o["id"] = id;
  o["active"] = false;
  comp(o, stretch());
  comp(o, image(std::move(colour)));
  ordered t = object("Title");
  comp(t, rect({0.5, 0.5}, 0, 110, 900, 110));
  comp(t, {{"type", "Text"}, {"text", title}, {"fontSize", 64}, {"alignment", "MiddleCenter"}, {"color", col(1, 1, 1)},
           {"raycastTarget", false}});
  tools::addPortrait(t, rect({0.5, 0.5}, 0, 110, 760, 110));
  kid(o, t);
  // The scale is set on the panel alone. The title and buttons inside are enlarged with it, so the
  // title's own upright rectangle carries no scale.
  tools::addPortrait(o, stretch(), kPortraitScale);
  return o;
}

/// The lines under a panel's title that the HUD fills (level, coins, reason).
ordered info(const std::string& id, ordered colour) {
  // The box spans -20 to 60 about the centre, so buttons on a panel that has one must start below
  // -20.
  ordered o = object("Info");
  o["id"] = id;
  comp(o, rect({0.5, 0.5}, 0, 20, 900, 80));
  comp(o, {{"type", "Text"}, {"text", ""}, {"fontSize", 30}, {"alignment", "MiddleCenter"}, {"color", std::move(colour)},
           {"raycastTarget", false}});
  tools::addPortrait(o, rect({0.5, 0.5}, 0, 20, 760, 80));
  return o;
}

}  // namespace

// Objects refer to each other by id, so an idRef here and the id set further down must change
// together. The reward flag is passed straight to the UIManager's canGiveReward.
ordered makeHud(bool reward) {
  const std::string ui = "textures/bus/ui_";
  ordered c = object("Canvas");
  // The buttons below call their methods on this id, apart from the view button, which targets the
  // camera.
  c["id"] = "hud";
  comp(c, {{"type", "RectTransform"}});
  comp(c, {{"type", "Canvas"}, {"scaleMode", "ScaleWithScreenSize"}, {"referenceResolution", {1280, 720}},
           {"matchWidthOrHeight", 0.5}, {"screenMatchMode", "Expand"}});
  comp(c, {{"type", "AudioSource"}, {"playOnAwake", false}});
  // The levelText field points at levelLabel, the text itself, and not at the object with the id
  // levelText, which is the box around it.
  comp(c, {{"type", "UIManager"},
           {"loadingPanel", idRef("loading")},
           {"timerPanel", idRef("timerPanel")},
           {"timerText", idRef("timerText")},
           {"steeringImage", idRef("steering")},
           {"winParticals", props::particles},
           {"winSound", "sounds/win.json"},
           {"coinSound", "sounds/coin.json"},
           {"canGiveReward", reward},
           {"pausedPanel", idRef("paused")},
           {"winPanel", idRef("win")},
           {"losePanel", idRef("lose")},
           {"levelText", idRef("levelLabel")},
           {"coinsText", idRef("coinsText")},
           {"winInfoText", idRef("winInfo")},
           {"loseInfoText", idRef("loseInfo")},
           {"controlButtons", ordered::array({idRef("control0"), idRef("control1"), idRef("control2"), idRef("control3")})},
           {"startHint", idRef("startHint")}});
  // The steering image is referenced twice, here as steeringWheel and in the UIManager as
  // steeringImage. Both need the id "steering".
  comp(c, {{"type", "MobileControls"},
           {"arrowControls", idRef("arrows")},
           {"pedalControls", idRef("pedals")},
           {"wheelControls", idRef("wheelControls")},
           {"joystickControls", idRef("joystickControls")},
           {"gyroHint", idRef("gyroHint")},
           {"steerLeft", idRef("left")},
           {"steerRight", idRef("right")},
           {"gasPedal", idRef("gas")},
           {"brakePedal", idRef("brake")},
           {"handbrakeButton", idRef("handbrake")},
           {"steeringWheel", idRef("steering")},
           {"joystick", idRef("stick")}});
  ordered dark = col(0.06, 0.09, 0.15, 0.75);
  // Upright, in canvas units: a first row as sideways, drawn larger; the control types
  // and the countdown in a second row, the start hint under them.
  const double up = kPortraitScale;
  // Both the offset and the drawn scale grow by the same factor, so gaps keep their proportion to
  // the buttons. The width and height stay unscaled because the scale already enlarges them. The x
  // and size given here must repeat those of the sideways rectangle.
  const auto topRow = [&](ordered o, double x, double w, double h) {
    tools::addPortrait(o, rect({0, 1}, x * up, -55 * up, w, h), up);
    return o;
  };
  kid(c, topRow(button("Pause Button", {0, 1}, 60, -55, 80, 80, "II", "hud", "PausedButtonClick", dark, 34), 60, 80, 80));
  kid(c, topRow(button("View Button", {0, 1}, 170, -55, 110, 80, "VIEW", "camera", "NextView", dark, 24), 170, 110, 80));
  {
    ordered t = object("Timer Panel");
    t["id"] = "timerPanel";
    comp(t, rect({0.5, 1}, 0, -50, 200, 70));
    comp(t, image(dark));
    // Sideways the countdown is centred. Upright it moves to the right end of the second row, with
    // its right edge 20 scaled units from the side: 120 less half of 200.
    tools::addPortrait(t, rect({1, 1}, -120 * up, -140 * up, 200, 70), up);
    ordered txt = object("Timer Text");
    txt["id"] = "timerText";
    comp(txt, stretch());
    comp(txt, {{"type", "Text"}, {"text", ""}, {"fontSize", 42}, {"alignment", "MiddleCenter"}, {"color", col(1, 0.95, 0.6)},
               {"raycastTarget", false}});
    kid(t, txt);
    kid(c, t);
  }
  // The two lists run in parallel, and the index also makes the ids control0 to control3 that the
  // UIManager lists in this order. Reordering one list alone would make a button call the wrong
  // method.
  const char* types[] = {"ARROWS", "TILT", "WHEEL", "STICK"};
  const char* ops[] = {"ArrowButtonClick", "GyroButtonClick", "SteeringButtonClick", "JoyStickButtonClick"};
  for (int k = 0; k < 4; ++k) {
    // Sideways the row is laid out from the right edge: k = 0 sits at -424 and k = 3 at -70. A
    // step of 118 leaves 8 between buttons 110 wide.
    ordered b = button(std::string(types[k]) + " Button", {1, 1}, -70 - (3 - k) * 118, -50, 110, 54, types[k], "hud", ops[k], dark, 20);
    b["id"] = "control" + std::to_string(k);
    // Upright the row starts from the left edge instead, at 75, 193, 311 and 429 before scaling,
    // which leaves the right end to the countdown.
    tools::addPortrait(b, rect({0, 1}, (75 + 118 * k) * kPortraitScale, -140 * kPortraitScale, 110, 54), kPortraitScale);
    // Shown on the control type in use.
    ordered mark = object("chosen");
    mark["active"] = false;
    comp(mark, rect({0.5, 0}, 0, 4, 90, 5));
    comp(mark, image(col(1, 0.82, 0.3)));
    kid(b, mark);
    kid(c, b);
  }
  {
    // The level within its mode and the coin total, top left beside the buttons;
    // they end left of 540, where the centred countdown starts on the narrowest screen.
    ordered lv = object("Level Text");
    lv["id"] = "levelText";
    // The view button ends at 225 (170 + 55). This box covers 240 to 390, and the coins cover 400
    // to 530.
    comp(lv, rect({0, 1}, 315, -55, 150, 60));
    comp(lv, image(dark));
    lv = topRow(std::move(lv), 315, 150, 60);
    kid(lv, label("", 28));
    // label() sets no id, so it is added through the first child, which holds as long as the label
    // is the first thing put in the box.
    lv["children"][0]["id"] = "levelLabel";
    kid(c, lv);
    ordered coins = object("Coins");
    comp(coins, rect({0, 1}, 465, -55, 130, 60));
    comp(coins, image(dark));
    coins = topRow(std::move(coins), 465, 130, 60);
    ordered ct = label("0", 28, col(1, 0.85, 0.3));
    ct["id"] = "coinsText";
    kid(coins, ct);
    kid(c, coins);
  }

  {
    // Which obstacles end a level: the course's cones, barriers and parked cars; scenery does not.
    ordered h = object("Start Hint");
    h["id"] = "startHint";
    comp(h, rect({0.5, 1}, 0, -130, 760, 50));
    comp(h, image(dark));
    // Upright the hint drops from 130 to 215 scaled units, clear of the second row centred at 140.
    tools::addPortrait(h, rect({0.5, 1}, 0, -215 * up, 760, 50), up);
    kid(h, label("Cones, barriers and parked cars end the level", 26, col(1, 0.85, 0.3)));
    kid(c, h);
  }
  // One parent holds the touch controls, so a single upright scale, set once they are built,
  // enlarges them together.
  ordered controls = object("Controls");
  comp(controls, stretch());
  {
    // The arrows, the wheel, the stick and the tilt hint share the bottom left corner and overlap
    // there, so they are alternatives to be shown one at a time.
    ordered g = object("Arrow Controls");
    g["id"] = "arrows";
    comp(g, stretch());
    kid(g, holdControl("Steer Left", "left", {0, 0}, 110, 120, 150, 150, ui + "arrow.png", col(1, 1, 1, 0.8), 180));
    kid(g, holdControl("Steer Right", "right", {0, 0}, 290, 120, 150, 150, ui + "arrow.png", col(1, 1, 1, 0.8)));
    kid(controls, g);
  }
  {
    ordered g = object("Wheel Controls");
    g["id"] = "wheelControls";
    comp(g, stretch());
    ordered w = object("Steering Wheel");
    w["id"] = "steering";
    comp(w, rect({0, 0}, 190, 180, 280, 280));
    comp(w, image(col(1, 1, 1, 0.95), "textures/bus/steering_wheel.png"));
    comp(w, {{"type", "TouchSteeringWheel"}, {"maxAngle", 270}, {"returnSpeed", 540}});
    kid(g, w);
    kid(controls, g);
  }
  {
    ordered g = object("Joystick Controls");
    g["id"] = "joystickControls";
    comp(g, stretch());
    ordered s = object("Stick");
    s["id"] = "stick";
    comp(s, rect({0, 0}, 180, 170, 230, 230));
    comp(s, image(col(1, 1, 1, 0.6), ui + "ring.png"));
    // The joystick finds its knob by id. The knob is a child centred on the ring, so it moves with
    // the ring if that is placed elsewhere.
    comp(s, {{"type", "TouchJoystick"}, {"knob", idRef("knob")}, {"radius", 80}});
    ordered k = object("Knob");
    k["id"] = "knob";
    comp(k, rect({0.5, 0.5}, 0, 0, 100, 100));
    comp(k, image(col(1, 1, 1, 0.9), ui + "circle.png"));
    kid(s, k);
    kid(g, s);
    kid(controls, g);
  }
  {
    // Tilting needs no touch control, so this group is only a line of text that ignores touches.
    ordered g = object("Gyro Hint");
    g["id"] = "gyroHint";
    comp(g, rect({0, 0}, 200, 90, 360, 60));
    comp(g, {{"type", "Text"}, {"text", "Tilt to steer"}, {"fontSize", 30}, {"alignment", "MiddleCenter"},
             {"color", col(1, 1, 1, 0.9)}, {"raycastTarget", false}});
    kid(controls, g);
  }
  {
    // The pedals are a group apart from the steering ones, so they can stay while the steering
    // type changes. Brake, gas and handbrake share a bottom edge at 45, for example 140 - 190 / 2
    // for the gas.
    ordered g = object("Pedal Controls");
    g["id"] = "pedals";
    comp(g, stretch());
    kid(g, holdControl("Brake Pedal", "brake", {1, 0}, -290, 120, 110, 150, ui + "pedal.png", col(1, 0.55, 0.5, 0.9)));
    kid(g, holdControl("Gas Pedal", "gas", {1, 0}, -120, 140, 120, 190, ui + "pedal.png", col(0.6, 1, 0.6, 0.9)));
    ordered hb = holdControl("Handbrake", "handbrake", {1, 0}, -440, 95, 100, 100, ui + "circle.png", col(0.9, 0.3, 0.2, 0.85));
    // Upright the arrows reach this far right: above the brake instead.
    tools::addPortrait(hb, rect({1, 0}, -290, 290, 100, 100));
    kid(hb, label("P", 40));
    kid(g, hb);
    kid(controls, g);
  }
  {
    // Above the pedals, in reach of the right thumb whatever the control type.
    ordered horn = button("Horn Button", {1, 0}, -120, 330, 110, 110, "", "hud", "HornButtonClick", col(1, 0.78, 0.2, 0.9));
    // Component 1 is the image, after the rectangle. Inserting a component before it in button()
    // would put the sprite on the wrong one.
    horn["components"][1]["sprite"] = ui + "circle.png";
    kid(horn, label("HORN", 24, col(0.1, 0.08, 0.02)));
    kid(controls, horn);
  }
  // The whole group is scaled here, so a child that needs another place upright gives it in
  // unscaled units, as the handbrake does.
  tools::addPortrait(controls, stretch(), up);
  kid(c, controls);

  ordered dim = col(0.02, 0.04, 0.08, 0.72);
  {
    ordered p = panel("Paused Panel", "paused", "PAUSED", dim);
    // Resume spans -50 to 30, under the title's lower edge at 55. The pair below is centred 170
    // either side, leaving 40 between buttons 300 wide.
    kid(p, button("Resume", {0.5, 0.5}, 0, -10, 300, 80, "RESUME", "hud", "ResumeButtonClick", col(0.15, 0.55, 0.3, 0.95), 32));
    kid(p, button("Restart", {0.5, 0.5}, -170, -110, 300, 80, "RESTART", "hud", "RestartButtonClick"));
    kid(p, button("Home", {0.5, 0.5}, 170, -110, 300, 80, "HOME", "hud", "HomeButtonClick"));
    kid(c, p);
  }
  {
    ordered p = panel("Win Panel", "win", "LEVEL COMPLETE", dim);
    // The info lines take the space that Resume has on the paused panel, so the buttons here sit
    // 60 lower.
    kid(p, info("winInfo", col(1, 0.85, 0.3)));
    kid(p, button("Next", {0.5, 0.5}, 0, -70, 300, 80, "NEXT", "hud", "NextButtonClick", col(0.15, 0.55, 0.3, 0.95), 32));
    kid(p, button("Restart", {0.5, 0.5}, -170, -170, 300, 80, "RESTART", "hud", "RestartButtonClick"));
    kid(p, button("Home", {0.5, 0.5}, 170, -170, 300, 80, "HOME", "hud", "HomeButtonClick"));
    kid(c, p);
  }
  {
    ordered p = panel("Lose Panel", "lose", "LEVEL FAILED", col(0.15, 0.02, 0.02, 0.75));
    kid(p, info("loseInfo", col(1, 0.75, 0.65)));
    // There is no way on from a failed level, so Restart takes the larger text and the stronger
    // colour that Next has on the win panel.
    kid(p, button("Restart", {0.5, 0.5}, -170, -90, 300, 80, "RESTART", "hud", "RestartButtonClick", col(0.6, 0.2, 0.1, 0.95), 32));
    kid(p, button("Home", {0.5, 0.5}, 170, -90, 300, 80, "HOME", "hud", "HomeButtonClick"));
    kid(c, p);
  }
  {
    // Nearly opaque, to cover the scene behind it, and without buttons: the player cannot close it
    // from here.
    ordered p = panel("Loading Panel", "loading", "LOADING...", col(0.02, 0.03, 0.06, 0.95));
    kid(c, p);
  }
  return c;
}

}  // namespace levelgen
