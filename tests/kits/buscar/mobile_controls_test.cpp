/*
 * Builds an on-screen driving HUD in a headless engine, presses and drags on it with simulated
 * fingers, and checks the steer and throttle that reach the shared touch input. Settings choose
 * which control groups are shown, and a frame must run before a change of type or a pointer event
 * shows its effect. Positions are taken from the laid-out widgets, so the tests work in screen
 * coordinates. Settings and touch input are static and are reset around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "kits/buscar/controller_settings.h"
#include "kits/buscar/mobile_controls.h"
#include "kits/buscar/register_buscar_types.h"

namespace mp::test {
namespace {

using buscar::ControllerSettings;
using buscar::MainControllerType;
using buscar::MobileControllerType;
using buscar::TouchInput;

constexpr double kFrame = 1.0 / 60.0;

/// A HUD canvas with the four control groups on an 800 x 600 screen.
class MobileControlsTest : public ::testing::Test {
 protected:
  InputSystem input;
  UiSystem ui;
  // Declared after the two systems, so it is destroyed before them; it is given pointers to both.
  Engine engine;
  buscar::MobileControls* controls = nullptr;
  SceneObject *arrows, *pedals, *wheelGroup, *stickGroup, *gyro;
  SceneObject *left, *right, *gas, *brake, *wheel, *stick;

  MobileControlsTest() {
    buscar::registerBuscarTypes();
    ControllerSettings::reset();
    TouchInput::clear();
    Screen::setWindowed(false);
    // A fixed size keeps the layout, and with it the pointer positions, the same on every machine.
    Screen::setResolution(800, 600, false);
    engine.addSystem(&input);
    engine.addSystem(&ui);
    SceneObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<RectTransform>();
    canvas->addComponent<Canvas>();
    controls = canvas->addComponent<buscar::MobileControls>();
    arrows = group(canvas, "Arrows");
    pedals = group(canvas, "Pedals");
    wheelGroup = group(canvas, "Wheel");
    stickGroup = group(canvas, "Joystick");
    gyro = group(canvas, "Gyro");
    left = widget(arrows, "Left", {-300, -200});
    // The arrows are 100 wide and 120 apart, which leaves a gap of 20, so a press at one centre
    // cannot touch the other.
    right = widget(arrows, "Right", {-180, -200});
    gas = widget(pedals, "Gas", {300, -200});
    brake = widget(pedals, "Brake", {180, -200});
    // The wheel, the stick and the arrows overlap on screen. That works because no controller type
    // shows more than one of these groups.
    wheel = widget(wheelGroup, "SteeringWheel", {-250, -150}, 160);
    stick = widget(stickGroup, "Stick", {-250, -150}, 160);
    SceneObject* knob = widget(stick, "Knob", {0, 0}, 40);
    controls->arrowControls = arrows;
    controls->pedalControls = pedals;
    controls->wheelControls = wheelGroup;
    controls->joystickControls = stickGroup;
    controls->gyroHint = gyro;
    controls->steerLeft = left->addComponent<EventTrigger>();
    controls->steerRight = right->addComponent<EventTrigger>();
    controls->gasPedal = gas->addComponent<EventTrigger>();
    controls->brakePedal = brake->addComponent<EventTrigger>();
    controls->steeringWheel = wheel->addComponent<buscar::TouchSteeringWheel>();
    auto* js = stick->addComponent<buscar::TouchJoystick>();
    js->knob = knob;
    // Smaller than the widget's half size of 80, so a finger can be past full deflection while
    // still on the widget.
    js->radius = 60;
    controls->joystick = js;
  }
  ~MobileControlsTest() override {
    ControllerSettings::reset();
    TouchInput::clear();
  }

  SceneObject* group(SceneObject* parent, const char* name) {
    SceneObject* o = engine.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    // Anchored to the parent's corners with no extra size, the group fills the canvas, so widgets
    // in different groups share one coordinate frame.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    return o;
  }
  SceneObject* widget(SceneObject* parent, const char* name, Vec2 at, float size = 100) {
    SceneObject* o = engine.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = {size, size};
    o->addComponent<Image>();
    return o;
  }
  // Read at the time of the call, so the tests run a frame first to have the layout in place.
  Vec2 centre(SceneObject* o) { return o->getComponent<RectTransform>()->screenRect().center(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  // The id stands for a finger. Presses with different ids are held at the same time, and a
  // release must use the id of its press.
  void down(Vec2 p, int id = 0) { ui.pointer(id, p, true); }
  // Moves only finger 0, so a drag has to begin with the default id in down.
  void move(Vec2 p) { ui.pointerMove(0, p); }
  void up(Vec2 p, int id = 0) { ui.pointer(id, p, false); }
};

TEST_F(MobileControlsTest, EachMobileTypeShowsItsOwnGroupAndTheKeyboardTypeShowsNone) {
  struct Case {
    MainControllerType main;
    MobileControllerType mobile;
    bool arrows, pedals, wheel, stick, gyro;
  };
  // The keyboard row hides everything although its mobile type is TouchScreen: the main type is
  // decided first. Pedals go with each mobile type except the joystick, which handles throttle
  // itself.
  const Case cases[] = {
      {MainControllerType::Keyboard, MobileControllerType::TouchScreen, false, false, false, false, false},
      {MainControllerType::Mobile, MobileControllerType::TouchScreen, true, true, false, false, false},
      {MainControllerType::Mobile, MobileControllerType::Gyro, false, true, false, false, true},
      {MainControllerType::Mobile, MobileControllerType::SteeringWheel, false, true, true, false, false},
      {MainControllerType::Mobile, MobileControllerType::Joystick, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    ControllerSettings::mainControllerType = c.main;
    ControllerSettings::mobileControllerType = c.mobile;
    frames(1);
    int type = int(c.mobile);
    EXPECT_EQ(arrows->activeSelf(), c.arrows) << type;
    EXPECT_EQ(pedals->activeSelf(), c.pedals) << type;
    EXPECT_EQ(wheelGroup->activeSelf(), c.wheel) << type;
    EXPECT_EQ(stickGroup->activeSelf(), c.stick) << type;
    EXPECT_EQ(gyro->activeSelf(), c.gyro) << type;
  }
}

TEST_F(MobileControlsTest, ArrowsAndPedalsAreHeldLikeButtons) {
  // The mobile type is left at its reset value, so this test relies on that default being the one
  // with arrows and pedals.
  ControllerSettings::mainControllerType = MainControllerType::Mobile;
  frames(1);
  down(centre(right));
  frames(1);
  EXPECT_EQ(TouchInput::current.steer, 1);
  up(centre(right));
  // Gas and left are held by two fingers at once; both must show in the same frame without
  // disturbing each other.
  down(centre(gas), 1);
  down(centre(left), 2);
  frames(1);
  EXPECT_EQ(TouchInput::current.steer, -1);
  EXPECT_EQ(TouchInput::current.throttle, 1);
  up(centre(gas), 1);
  up(centre(left), 2);
  frames(1);
  EXPECT_EQ(TouchInput::current.steer, 0);
  EXPECT_EQ(TouchInput::current.throttle, 0);
}

TEST_F(MobileControlsTest, GyroSteersPastItsNeutralZone) {
  ControllerSettings::mainControllerType = MainControllerType::Mobile;
  ControllerSettings::mobileControllerType = MobileControllerType::Gyro;
  struct Case {
    float tilt, steer;
  };
  // A tilt of 0.05 either way lies in the neutral zone and gives 0. 0.265 gives half steering, and
  // -0.9 is past the end of the range and holds at -1.
  for (Case c : {Case{0.05f, 0}, Case{-0.05f, 0}, Case{0.265f, 0.5f}, Case{-0.9f, -1}}) {
    input.state().setAcceleration({c.tilt, -1, 0});
    frames(1);
    EXPECT_NEAR(TouchInput::current.steer, c.steer, 0.01f) << c.tilt;
  }
}

TEST_F(MobileControlsTest, TheWheelTurnsWithTheFingerAndSpringsBack) {
  ControllerSettings::mainControllerType = MainControllerType::Mobile;
  ControllerSettings::mobileControllerType = MobileControllerType::SteeringWheel;
  frames(1);
  Vec2 c = centre(wheel);
  // From the top of the wheel a quarter turn clockwise, to its right side.
  down(c + Vec2(0, 70));
  frames(1);
  // The drag goes by way of 45 degrees, so the wheel follows two steps of an eighth turn each.
  // Only the direction from the centre should count; the distance stays near 70 throughout.
  move(c + Vec2(50, 50));
  frames(1);
  move(c + Vec2(70, 0));
  frames(1);
  auto* w = wheel->getComponent<buscar::TouchSteeringWheel>();
  EXPECT_NEAR(w->angle(), 90, 1);
  // Full steer takes 270 degrees of wheel, so a quarter turn gives 90 / 270 = 0.33.
  EXPECT_NEAR(TouchInput::current.steer, 90.0f / 270.0f, 0.01f);
  up(c + Vec2(70, 0));
  // Half a second of frames is enough for the wheel to come back from 90 degrees to exactly 0.
  frames(30);
  EXPECT_EQ(w->angle(), 0) << "springs back when let go";
  EXPECT_EQ(TouchInput::current.steer, 0);
}

TEST_F(MobileControlsTest, TheJoystickSteersDrivesAndBrakesWithinItsRadius) {
  ControllerSettings::mainControllerType = MainControllerType::Mobile;
  ControllerSettings::mobileControllerType = MobileControllerType::Joystick;
  frames(1);
  Vec2 c = centre(stick);
  down(c);
  frames(1);
  // The finger is about 202 from the centre, far past the radius of 60. Cut back to the rim along
  // the same direction, the pull reads 200 / 202 = 0.99 throttle and 30 / 202 = 0.15 steer, just
  // above the two bounds.
  move(c + Vec2(30, 200));
  frames(1);
  EXPECT_GT(TouchInput::current.throttle, 0.9f) << "pushed past the rim it reads full";
  EXPECT_GT(TouchInput::current.steer, 0.1f);
  // Exactly one radius to the left and level with the centre: full left steer.
  move(c + Vec2(-60, 0));
  frames(1);
  EXPECT_NEAR(TouchInput::current.steer, -1, 0.02f);
  up(c + Vec2(-60, 0));
  frames(1);
  EXPECT_EQ(TouchInput::current.steer, 0);
  EXPECT_EQ(TouchInput::current.throttle, 0);
}

TEST_F(MobileControlsTest, RemovingTheControlsClearsTheirInput) {
  ControllerSettings::mainControllerType = MainControllerType::Mobile;
  frames(1);
  down(centre(right));
  frames(1);
  ASSERT_EQ(TouchInput::current.steer, 1);
  // The finger is still down, and no frame runs before the check, so the input must be cleared
  // during this call. Otherwise the steer of 1 would remain with no control left to release it.
  controls->object().setActive(false);
  EXPECT_EQ(TouchInput::current.steer, 0);
}

}  // namespace
}  // namespace mp::test
