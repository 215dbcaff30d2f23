// The truck level's HUD: gauges, touch controls, the steering wheel, the
// pause, finish and out-of-fuel panels.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/layout.h"

#include "tools/trucklevels/trucklevels.h"

namespace trucklevels {

namespace {

using tools::rect;
// The rect goes in as components[0], so the first component pushed after it is components[1]; code
// below that patches an image by index counts on this.
Json ui(const std::string& name, Json rt) {
  Json o;
  o["name"] = name;
  o["components"] = Json::array({rt});
  return o;
}
// Text opts out of raycasts because labels lie over buttons: a press on the caption is to reach
// the button's own image.
Json label(const std::string& name, const std::string& text, int size, Json rt, const std::string& align = "MiddleCenter",
           Json color = col(1, 1, 1)) {
  Json o = ui(name, rt);
  o["components"].push_back({{"type", "Text"}, {"text", text}, {"fontSize", size}, {"alignment", align}, {"color", color},
                             {"raycastTarget", false}});
  return o;
}
// The anchors sit on the parent's opposite corners and offset and size are 0, so the object takes
// exactly its parent's area. With such anchors a size is added to the parent's instead of standing
// alone.
Json fill() { return rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}, {0, 0}); }
using tools::kPortraitScale;
Json panelBox(const std::string& name, Json rt, Json color) {
  Json o = ui(name, rt);
  o["components"].push_back({{"type", "Image"}, {"color", color}});
  return o;
}
// The arg key is left out when no argument is given. The test is for null and not for truth, so
// false is still written: the left arrow's Steer depends on that.
Json binding(const std::string& target, const std::string& type, const std::string& op, Json arg = nullptr) {
  Json b = {{"target", refTo(target)}, {"type", type}, {"call", op}};
  if (!arg.is_null()) b["arg"] = arg;
  return b;
}
Json button(const std::string& name, const std::string& text, Json rt, Json onClick, Json color = col(0.12, 0.2, 0.35, 0.9)) {
  Json o = panelBox(name, rt, color);
  o["components"].push_back({{"type", "Button"}, {"onClick", onClick}});
  add(o, label("Text", text, 30, fill()));
  return o;
}
// Each event takes a list of bindings, and one with nothing to do gets an empty array. Steering
// and throttle are bound to whileHeld, the brake to press and release.
Json holdButton(const std::string& name, const std::string& text, Json rt, Json onPress, Json whileHeld, Json onRelease) {
  Json o = panelBox(name, rt, col(1, 1, 1, 0.28));
  o["components"].push_back({{"type", "HoldButton"}, {"onPress", onPress}, {"whileHeld", whileHeld}, {"onRelease", onRelease},
                             {"pressedColor", col(0.6, 0.8, 1, 1)}});
  add(o, label("Text", text, 34, fill()));
  return o;
}

}  // namespace

// Each object gets its id, components and portrait rect before it is added to its parent; the
// cards of the modal panels are the exception, filled in place through cardOf. The order of adding
// matters too: the panels come after the gauges and controls, and the fade last, to lie over them.
Json hud(bool night) {
  Json canvas;
  canvas["name"] = "Canvas";
  canvas["components"] = Json::array({{{"type", "RectTransform"}},
                                      {{"type", "Canvas"}, {"scaleMode", "ScaleWithScreenSize"}, {"referenceResolution", {1280, 720}},
                                       {"matchWidthOrHeight", 0.5}, {"screenMatchMode", "Expand"}}});
  Json top = Json::array({0.5, 1});
  // Score and fuel, top left: moved below the frame-rate overlay's band while it is shown.
  Json topLeft = ui("Top Left", fill());
  // Score and fuel share this one stretched parent, so a single shift moves both and keeps the 8
  // units between them: the score ends at 16 + 56 = 72, the fuel box starts at 80.
  topLeft["components"].push_back({{"type", "OverlayClearance"}, {"shift", {0, -44}}});
  Json score = panelBox("Score Box", rect({0, 1}, {0, 1}, {0, 1}, {20, -16}, {230, 56}), col(0, 0, 0, 0.45));
  add(score, panelBox("Coin Icon", rect({0, 0.5}, {0, 0.5}, {0, 0.5}, {10, 0}, {36, 36}), col(1, 0.8, 0.15)));
  Json scoreText = label("Score", "0", 34, rect({0, 0}, {1, 1}, {0, 0.5}, {56, 0}, {-60, 0}), "MiddleLeft");
  scoreText["id"] = "scoreText";
  add(score, scoreText);
  const double up = kPortraitScale;
  // Upright the box is scaled by up, so its size stays as it is and only the offset from the
  // corner is multiplied; otherwise the margins would not grow with the box.
  tools::addPortrait(score, rect({0, 1}, {0, 1}, {0, 1}, {20 * up, -16 * up}, {230, 56}), up);
  add(topLeft, score);
  // Fuel gauge and text, under the score.
  Json fuel = panelBox("Fuel Box", rect({0, 1}, {0, 1}, {0, 1}, {20, -80}, {320, 44}), col(0, 0, 0, 0.45));
  add(fuel, label("Fuel Label", "FUEL", 22, rect({0, 0.5}, {0, 0.5}, {0, 0.5}, {10, 0}, {60, 30}), "MiddleLeft", col(1, 0.85, 0.4)));
  Json gauge = ui("Fuel Gauge", rect({0, 0.5}, {0, 0.5}, {0, 0.5}, {72, 0}, {180, 18}));
  gauge["id"] = "fuelGauge";
  gauge["components"].push_back({{"type", "Image"}, {"color", col(0.2, 0.2, 0.2, 0.9)}});
  Json gaugeFill = ui("Fill", fill());
  gaugeFill["id"] = "fuelFill";
  gaugeFill["components"].push_back({{"type", "Image"}, {"color", col(0.95, 0.55, 0.1)}, {"raycastTarget", false}});
  add(gauge, gaugeFill);
  // The slider finds its bar by id, and its range of 0 to 100 in whole steps matches the number
  // beside it, which also starts at 100. It only displays: interactable is false, so a touch
  // cannot drag the fuel level.
  gauge["components"].push_back({{"type", "Slider"}, {"minValue", 0}, {"maxValue", 100}, {"wholeNumbers", true}, {"value", 100},
                                 {"fillRect", refTo("fuelFill")}, {"interactable", false}});
  add(fuel, gauge);
  Json fuelText = label("Fuel Text", "100", 24, rect({1, 0.5}, {1, 0.5}, {1, 0.5}, {-10, 0}, {56, 30}), "MiddleRight");
  fuelText["id"] = "fuelText";
  add(fuel, fuelText);
  tools::addPortrait(fuel, rect({0, 1}, {0, 1}, {0, 1}, {20 * up, -80 * up}, {320, 44}), up);
  add(topLeft, fuel);
  add(canvas, topLeft);
  // Clock, top centre.
  Json clockBox = panelBox("Clock Box", rect(top, top, {0.5, 1}, {0, -16}, {170, 56}), col(0, 0, 0, 0.45));
  Json clock = label("Clock", "00:00", 36, fill());
  clock["id"] = "clockText";
  add(clockBox, clock);
  tools::addPortrait(clockBox, rect(top, top, {0.5, 1}, {0, -16 * up}, {170, 56}), up);
  add(canvas, clockBox);
  // Pause button, top right.
  Json pauseButton = button("Pause Button", "II", rect({1, 1}, {1, 1}, {1, 1}, {-20, -16}, {70, 56}),
                            {binding("controls", "Pause", "SetPause")}, col(0, 0, 0, 0.5));
  tools::addPortrait(pauseButton, rect({1, 1}, {1, 1}, {1, 1}, {-20 * up, -16 * up}, {70, 56}), up);
  add(canvas, pauseButton);
  // The keys that work on every truck; on the keyboard layout only (InputSystem hides it for touch).
  Json help = label("Help", "Arrows drive   Space brake   C camera   H horn   Esc pause", 16,
                    rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {0, 8}, {900, 24}), "MiddleCenter", col(1, 1, 1, 0.75));
  help["id"] = "keyHints";
  help["active"] = false;  // shown with the keyboard, once the input system has chosen
  add(canvas, help);
  // The first level's hints, under the clock; TruckHints shows them.
  Json firstHint = panelBox("First Hint", rect(top, top, {0.5, 1}, {0, -84}, {560, 44}), col(0, 0, 0, 0.6));
  firstHint["id"] = "firstHint";
  firstHint["active"] = false;
  add(firstHint, label("Text", "", 21, fill(), "MiddleCenter", col(1, 0.85, 0.3)));
  // Upright the fuel box reaches under the clock: the hint goes below it.
  tools::addPortrait(firstHint, rect(top, top, {0.5, 1}, {0, -140 * up}, {560, 44}), up);
  add(canvas, firstHint);
  // The hint itself starts inactive, so the component that shows it sits on an object of its own
  // that is active from the start.
  Json hinter = ui("First Hints", fill());
  hinter["components"].push_back({{"type", "TruckHints"}, {"hint", refTo("firstHint")}});
  add(canvas, hinter);
  // Speed and gear, bottom centre, between the touch layout's arrows and pedals.
  Json gauge2 = panelBox("Drive Gauge", rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {0, 38}, {240, 64}), col(0, 0, 0, 0.45));
  // These ids are given to the labels further down; a label renamed there has to be renamed here
  // too.
  gauge2["components"].push_back({{"type", "DriveGauge"}, {"speedText", refTo("speedText")}, {"gearText", refTo("gearText")}});
  // Right-aligned and ending at 10 + 110 = 120, the digits grow to the left and the unit at 126
  // stays beside the last one.
  Json speed = label("Speed", "0", 40, rect({0, 0}, {0, 1}, {0, 0.5}, {10, 0}, {110, 0}), "MiddleRight");
  speed["id"] = "speedText";
  add(gauge2, speed);
  add(gauge2, label("Unit", "km/h", 18, rect({0, 0}, {0, 1}, {0, 0.5}, {126, -8}, {60, 0}), "MiddleLeft", col(1, 0.85, 0.4)));
  Json gearBox = panelBox("Gear Box", rect({1, 0.5}, {1, 0.5}, {1, 0.5}, {-8, 0}, {48, 48}), col(1, 1, 1, 0.15));
  Json gear = label("Gear", "N", 32, fill());
  gear["id"] = "gearText";
  add(gearBox, gear);
  add(gauge2, gearBox);
  // Upright the arrows and pedals leave no room between them: above them instead.
  tools::addPortrait(gauge2, rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {0, 240 * up}, {240, 64}), up);
  // The upright offset of 240 clears the tallest touch buttons in their own units: the throttle
  // ends at 40 + 170 = 210, the horn at 150 + 70 = 220.
  add(canvas, gauge2);

  // Touch controls ("Controll" 0 arrows, 1 wheel, 2 tilt); shown when the input is in mobile mode.
  Json touch = ui("Touch Controls", fill());
  touch["id"] = "touchControls";
  // Hidden until the input system picks the controls at the end of the first frame: no flash of the wrong set.
  touch["active"] = false;
  Json arrows = ui("Arrow Keys", fill());
  arrows["id"] = "arrowKeys";
  add(arrows, holdButton("Left", "<", rect({0, 0}, {0, 0}, {0, 0}, {30, 40}, {130, 130}), Json::array(),
                         {binding("controls", "InputSystem", "Steer", false)}, {binding("controls", "InputSystem", "SteerRelease")}));
  add(arrows, holdButton("Right", ">", rect({0, 0}, {0, 0}, {0, 0}, {180, 40}, {130, 130}), Json::array(),
                         {binding("controls", "InputSystem", "Steer", true)}, {binding("controls", "InputSystem", "SteerRelease")}));
  add(touch, arrows);
  Json wheelPanel = ui("Steering Wheel Panel", fill());
  wheelPanel["id"] = "wheelPanel";
  Json wheel = panelBox("Steering Wheel", rect({0, 0}, {0, 0}, {0.5, 0.5}, {170, 150}, {230, 230}), col(0.1, 0.1, 0.12, 0.55));
  wheel["id"] = "steeringWheelUi";
  Json knob = panelBox("Knob", rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 80}, {40, 40}), col(1, 0.85, 0.3, 0.95));
  knob["id"] = "wheelKnob";
  // components[1] is the image from panelBox. The knob lies on the wheel, so it must not take the
  // touch meant for it.
  knob["components"][1]["raycastTarget"] = false;
  add(wheel, knob);
  // knobRadius repeats the knob's starting offset of 80; the two have to change together.
  wheel["components"].push_back({{"type", "SteeringWheel"}, {"maximumSteeringAngle", 200}, {"knob", refTo("wheelKnob")},
                                 {"knobRadius", 80}});
  add(wheelPanel, wheel);
  add(touch, wheelPanel);
  add(touch, holdButton("Throttle", "GO", rect({1, 0}, {1, 0}, {1, 0}, {-30, 40}, {130, 170}),
                        Json::array(), {binding("controls", "InputSystem", "Throttle")},
                        {binding("controls", "InputSystem", "ThrottleRelease")}));
  // Unlike the throttle, the brake is a state switched on at the press and off at the release, and
  // both InputSystem and TruckInput are told each time.
  add(touch, holdButton("Brake", "BRAKE", rect({1, 0}, {1, 0}, {1, 0}, {-180, 40}, {130, 130}),
                        {binding("controls", "InputSystem", "Brake", true), binding("controls", "TruckInput", "Brake")},
                        Json::array(),
                        {binding("controls", "InputSystem", "Brake", false), binding("controls", "TruckInput", "Throttle_Brake_Ralease")}));
  Json reverse = button("Reverse", "R", rect({1, 0}, {1, 0}, {1, 0}, {-330, 40}, {90, 90}),
                        {binding("controls", "InputSystem", "ToggleReversing")}, col(1, 1, 1, 0.9));
  reverse["id"] = "reverseButton";
  // The picture goes on the panel's image, whose colour is white so the sprite keeps its own
  // colours.
  reverse["components"][1]["sprite"] = "textures/truck/reverse_off.png";
  add(touch, reverse);
  // Built as a list first because the day layout appends a third call: two bindings at night,
  // three by day.
  Json camera = {binding("controls", "InputSystem", "NextCamera"), binding("controls", "TruckInput", "ChangeCamera")};
  // By day a switch of cameras hands the shafts their common target, the chase
  // camera; a shaft still measures from the main camera while there is one.
  if (!night) camera.push_back(binding("lightShafts", "LightManager", "SetTarget", refTo("chaseCam")));
  add(touch, button("Camera", "CAM", rect({1, 1}, {1, 1}, {1, 1}, {-100, -16}, {90, 56}), camera, col(0, 0, 0, 0.5)));
  add(touch, button("Horn", "HORN", rect({1, 0}, {1, 0}, {1, 0}, {-330, 150}, {90, 70}),
                    {binding("controls", "Horn", "StartHorn")}, col(0, 0, 0, 0.5)));
  tools::addPortrait(touch, fill(), up);
  add(canvas, touch);

  // Every panel starts hidden, and its full-screen image keeps raycasts, so presses do not reach
  // the controls behind it while it is shown.
  auto modal = [&](const std::string& name, const std::string& id, const std::string& title, Json color) {
    Json p = panelBox(name, fill(), col(0, 0, 0, 0.55));
    p["id"] = id;
    p["active"] = false;
    Json card = panelBox("Card", rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 0}, {560, 420}), color);
    tools::addPortrait(card, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 0}, {560, 420}), kPortraitScale);
    add(card, label("Title", title, 48, rect(top, top, {0.5, 1}, {0, -24}, {520, 60})));
    p["children"].push_back(card);
    return p;
  };
  // The card is the panel's first child, hence index 0. The explicit reference return matters:
  // plain auto would give a copy, and everything added to the card would be lost to the panel.
  auto cardOf = [](Json& p) -> Json& { return p["children"][0]; };
  // Two buttons of 220 centred at -130 and 130 leave 40 between them and span 480 of the card's
  // 560. y is the height above the card's bottom edge.
  auto retryExit = [&](Json& card, double y) {
    add(card, button("Retry", "RETRY", rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {-130, y}, {220, 70}), {binding("controls", "Pause", "Retry")}));
    add(card, button("Exit", "MENU", rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {130, y}, {220, 70}),
                     {binding("controls", "Pause", "Exit", "Truck Menu")}));
  };

  Json pause = modal("Pause Panel", "pausePanel", "PAUSED", col(0.1, 0.16, 0.28, 0.95));
  Json pauseScore = label("Score", "0", 36, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 60}, {400, 50}));
  pauseScore["id"] = "pauseScore";
  add(cardOf(pause), label("Score Label", "COINS", 24, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 105}, {400, 30}), "MiddleCenter",
                           col(1, 0.85, 0.4)));
  add(cardOf(pause), pauseScore);
  add(cardOf(pause), button("Resume", "RESUME", rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {0, 130}, {300, 70}),
                            {binding("controls", "Pause", "Resume")}, col(0.15, 0.5, 0.2, 0.95)));
  retryExit(cardOf(pause), 30);
  add(canvas, pause);

  // The finish trigger in level.cpp refers to this panel by its id.
  Json fin = modal("Finish Panel", "finishPanel", "FINISHED!", col(0.1, 0.3, 0.15, 0.95));
  add(cardOf(fin), label("Best Label", "BEST TIME", 24, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {-130, 95}, {240, 30}), "MiddleCenter",
                         col(1, 0.85, 0.4)));
  add(cardOf(fin), label("Current Label", "THIS RUN", 24, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {130, 95}, {240, 30}), "MiddleCenter",
                         col(1, 0.85, 0.4)));
  Json best = label("Best Time", "00:00", 48, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {-130, 45}, {240, 60}));
  best["id"] = "bestTime";
  Json current = label("Current Time", "00:00", 48, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {130, 45}, {240, 60}));
  current["id"] = "currentTime";
  add(cardOf(fin), best);
  add(cardOf(fin), current);
  // Fixed text: it repeats the AwardedScore of 4300 in finish() in level.cpp, so the two have to
  // change together.
  add(cardOf(fin), label("Award", "+4300 coins", 28, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, -30}, {400, 40})));
  Json stars = label("Stars", "", 28, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, -68}, {440, 36}), "MiddleCenter", col(1, 0.85, 0.4));
  stars["id"] = "finishStars";
  add(cardOf(fin), stars);
  retryExit(cardOf(fin), 30);
  add(canvas, fin);

  Json out = modal("Fuel Out Panel", "fuelOutPanel", "OUT OF FUEL", col(0.35, 0.1, 0.08, 0.95));
  add(cardOf(out), label("Score Label", "COINS", 24, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 80}, {400, 30}), "MiddleCenter",
                         col(1, 0.85, 0.4)));
  Json outScore = label("Score", "0", 44, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 30}, {400, 60}));
  outScore["id"] = "fuelOutScore";
  add(cardOf(out), outScore);
  retryExit(cardOf(out), 40);
  add(canvas, out);

  // The fade of a return to the road, over everything.
  Json fade = panelBox("Fade", fill(), col(0, 0, 0, 0));
  // RoadReturn in level.cpp takes the fade by this id. It starts transparent, hidden and off for
  // raycasts, so it can cover the screen without swallowing a press.
  fade["id"] = "fade";
  fade["active"] = false;
  fade["components"][1]["raycastTarget"] = false;
  add(canvas, fade);
  return canvas;
}

}  // namespace trucklevels
