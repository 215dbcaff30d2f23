// The truck kit: the controller on real wheels, the on-screen wheel, the horn
// and the camera switch.

#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "kits/truckkit/camera_switch.h"
#include "kits/truckkit/horn.h"
#include "kits/truckkit/kit_truck_effects.h"
#include "kits/truckkit/steering_wheel.h"
#include "tests/game/truck/truck_fixture.h"

namespace mp::test {
namespace {

using game::test::TruckWorld;

class KitControllerTest : public TruckWorld {
 protected:
  KitController* kit = nullptr;
  void SetUp() override {
    ground();
    kit = kitTruck();
    // Gives the physics time to settle the truck on the ground before a test drives it.
    frames(30);
  }
  Rigidbody* body() { return kit->object().getComponent<Rigidbody>(); }
};

TEST_F(KitControllerTest, MotorDrivesSteerTurnsAndTheTopSpeedHolds) {
  kit->topSpeedKmh = 30;
  // The arguments are motor, steer and handbrake. The kit keeps the last command, so one call
  // drives the truck for the whole wait.
  kit->move(1, 0, false);
  seconds(15);
  EXPECT_GT(kit->speedKmh, 25);
  EXPECT_LT(kit->speedKmh, 33) << "no drive above the top speed";
  // Full steer is read after only two frames, while the truck is still near its top speed. The
  // angle must therefore lie near steerAtTopSpeed and below maxSteerAngle, the limit that applies
  // when slow.
  kit->move(1, 1, false);
  frames(2);
  float angle = kit->steeredWheels[0]->steerAngle();
  EXPECT_GT(angle, kit->steerAtTopSpeed - 1);
  EXPECT_LT(angle, kit->maxSteerAngle) << "narrower at speed";
  // Steering goes to steeredWheels only; the driven wheels stay straight.
  EXPECT_EQ(kit->drivenWheels[0]->steerAngle(), 0);
}

TEST_F(KitControllerTest, AMotorAgainstTheMotionBrakesBeforeItReverses) {
  kit->move(1, 0, false);
  seconds(5);
  kit->move(-1, 0, false);
  // Read while the truck still rolls forwards: the reversed motor command has to show up as brake
  // torque with no motor torque.
  frames(2);
  EXPECT_EQ(kit->drivenWheels[0]->motorTorque(), 0);
  EXPECT_GT(kit->drivenWheels[0]->brakeTorque(), 0);
  // Long enough to brake to a stop and then pull away backwards. speedKmh is signed, so reversing
  // reads below zero.
  seconds(8);
  EXPECT_LT(kit->speedKmh, -2) << "once stopped it drives backwards";
}

TEST_F(KitControllerTest, HandbrakeAndControlOffHoldTheTruck) {
  kit->move(1, 0, true);
  seconds(2);
  EXPECT_LT(std::abs(kit->speedKmh), 1);
  // Releases the handbrake before control is switched off, so that the switch alone is what holds
  // the truck in the next check.
  kit->move(1, 0, false);
  kit->setControlEnabled(false);
  seconds(2);
  EXPECT_LT(std::abs(kit->speedKmh), 1) << "the driver is ignored";
  kit->setControlEnabled(true);
  // Set before another frame runs, so the truck cannot pull away between regaining control and
  // being braked.
  kit->setBrakingPower(100000);
  seconds(2);
  EXPECT_LT(std::abs(kit->speedKmh), 1) << "a steady brake stronger than the engine";
  // There is no new move() here: the full motor command given before control went off is still in
  // force and drives the truck once the brake is released.
  kit->setBrakingPower(0);
  seconds(2);
  EXPECT_GT(kit->speedKmh, 3);
}

class SteeringWheelTest : public TruckWorld {
 protected:
  UiSystem ui;
  SteeringWheel* wheel = nullptr;
  void SetUp() override {
    Screen::setWindowed(false);
    // A fixed size makes the pointer positions below exact. The wheel covers 300 to 500 across and
    // 200 to 400 up, and the drags stay 80 px from its centre.
    Screen::setResolution(800, 600, false);
    engine.addSystem(&ui);
    SceneObject* c = engine.createObject("Canvas");
    c->addComponent<RectTransform>();
    c->addComponent<Canvas>();
    SceneObject* w = engine.createObject("Wheel", c);
    auto* rt = w->addComponent<RectTransform>();
    rt->sizeDelta = {200, 200};  // centred on (400, 300)
    w->addComponent<Image>();
    wheel = w->addComponent<SteeringWheel>();
    wheel->maximumSteeringAngle = 90;
  }
};

TEST_F(SteeringWheelTest, DraggingTurnsItClockwiseToTheRightHeldAtTheMaximumAndItSpringsBack) {
  // Turning is measured from where the wheel is grabbed, so pressing at the top does not turn it
  // by itself.
  ui.pointer(1, {400, 380}, true);  // top of the wheel
  frames(1);
  ui.pointerMove(1, {480, 300});  // a quarter turn clockwise
  frames(1);
  EXPECT_NEAR(wheel->angle(), 90, 0.5f);
  // The bottom is another quarter turn on, 180 degrees from the grab, which the maximum of 90 cuts
  // back.
  ui.pointerMove(1, {400, 220});  // further: held at the maximum
  frames(1);
  EXPECT_NEAR(wheel->angle(), 90, 0.5f);
  // The pointer goes back in quarter turns because a single jump across the wheel would be a half
  // turn, which could be read either way round. Three quarters back from the bottom end at the
  // left, a quarter turn to the left of the grab.
  ui.pointerMove(1, {480, 300});  // back the other way: right, top, left
  frames(1);
  ui.pointerMove(1, {400, 380});
  frames(1);
  ui.pointerMove(1, {320, 300});
  frames(1);
  EXPECT_NEAR(wheel->angle(), -90, 0.5f);
  ui.pointer(1, {400, 380}, false);
  frames(1);
  EXPECT_FALSE(wheel->held());
  // From -90 degrees the return takes 90 / 300 = 0.3 s, so a second is ample. The check is for
  // exactly 0: the wheel must stop at the centre without overshooting or hovering near it.
  seconds(1);
  EXPECT_EQ(wheel->angle(), 0) << "300 degrees a second bring it home";
}

class HornTest : public TruckWorld {};

TEST_F(HornTest, TheHornDoesNotRestartWhilePlayingAndTheAirBrakeTakesTheSameSource) {
  SceneObject* o = engine.createObject("Horn");
  auto* src = o->addComponent<AudioSource>();
  // Keeps the source silent until the test plays it, so that each busy or idle state below is
  // deliberate.
  src->playOnAwake = false;
  auto* horn = o->addComponent<Horn>();
  // Three separate clips, so the clip left on the source shows who used it last.
  horn->hornClip.ptr = silence("horn");
  horn->airBrakeClip.ptr = silence("air");
  src->clip.ptr = silence("other");
  src->play();
  horn->startHorn();
  EXPECT_NE(src->clip.get(), horn->hornClip.get()) << "the source was busy";
  src->stop();
  horn->startHorn();
  EXPECT_EQ(src->clip.get(), horn->hornClip.get());
  EXPECT_TRUE(src->isPlaying());
  // Unlike startHorn(), this does not wait for a free source: the horn is still playing when the
  // air brake clip replaces it.
  horn->stopHorn();
  EXPECT_EQ(src->clip.get(), horn->airBrakeClip.get());
  EXPECT_TRUE(src->isPlaying());
}

class CameraSwitchTest : public TruckWorld {};

TEST_F(CameraSwitchTest, NextWrapsAndSelectsOneCamera) {
  auto* sw = engine.createObject("Switch")->addComponent<CameraSwitch>();
  for (const char* n : {"Chase", "Cab", "High"}) sw->cameras.push_back(engine.createObject(n)->addComponent<Camera>());
  // The switch needs a frame to leave only the camera at its index enabled.
  frames(1);
  // One digit per camera in list order. Comparing the whole string catches two cameras left on, or
  // none, as well as the wrong one.
  auto live = [&] {
    std::string s;
    for (auto& c : sw->cameras) s += c->enabled() ? "1" : "0";
    return s;
  };
  EXPECT_EQ(live(), "100");
  sw->nextCamera();
  EXPECT_EQ(live(), "010");
  // With three cameras the index goes from 1 to 2 and then wraps to 0.
  sw->nextCamera();
  sw->nextCamera();
  EXPECT_EQ(sw->index, 0);
  EXPECT_EQ(live(), "100");
  // Built without a scene object or cameras: an empty list has no index to wrap to, so
  // nextCamera() must leave it at 0.
  CameraSwitch empty;
  empty.nextCamera();  // nothing to switch: no fault
  EXPECT_EQ(empty.index, 0);
}

}  // namespace
}  // namespace mp::test

namespace mp::test {
namespace {

class KitEffectsTest : public game::test::TruckWorld {};

TEST_F(KitEffectsTest, BrakeLightsSmokeDustAndGearsFollowTheKitTruck) {
  ground();
  KitController* kit = kitTruck();
  SceneObject& t = kit->object();
  auto* fx = t.addComponent<KitTruckEffects>();
  // The lamp and both particle systems are children of the truck and are handed to the effects by
  // hand before the first frame runs.
  auto* lamp = engine.createObject("Brake lamp", &t)->addComponent<Light>();
  fx->brakeLights = {lamp};
  fx->exhaust = engine.createObject("Exhaust", &t)->addComponent<ParticleSystem>();
  fx->dust = engine.createObject("Dust", &t)->addComponent<ParticleSystem>();
  kit->topSpeedKmh = 60;
  frames(30);
  kit->move(0, 0, true);
  frames(2);
  EXPECT_EQ(lamp->intensity, 1) << "handbrake: brake lights on";
  kit->move(1, 0, false);
  // Two frames after pulling away the truck is still slow, which is when the exhaust smokes and
  // the dust stays off. Later, at speed, the two have changed places.
  frames(2);
  EXPECT_EQ(lamp->intensity, 0);
  EXPECT_TRUE(fx->exhaust->emissionEnabled) << "pulling away smokes";
  EXPECT_FALSE(fx->dust->emissionEnabled);
  seconds(12);
  // 48 is four fifths of the 60 km/h top speed. It confirms that the truck is fast before the
  // dust, exhaust and gear are judged.
  EXPECT_GE(kit->speedKmh, 48);
  EXPECT_FALSE(fx->exhaust->emissionEnabled);
  EXPECT_TRUE(fx->dust->emissionEnabled) << "at speed the wheels raise dust";
  EXPECT_GE(fx->gear, 3) << "the virtual gearbox went up with the speed";
  EXPECT_GT(fx->revs, 0);
}

}  // namespace
}  // namespace mp::test
