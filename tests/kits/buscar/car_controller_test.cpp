/*
 * Drives the fixture's bus on a flat road or a slope and checks that it behaves like a heavy
 * vehicle: slow to gather speed, firm but believable in braking, wide in its turns, slow in
 * reverse. Most checks are ranges, because the values come out of the physics simulation. Each
 * test lets the bus settle before it measures. The last test checks which input source reaches the
 * wheels.
 */
#include <cmath>

#include "bus_fixture.h"

namespace mp::test {
namespace {

using CarControllerTest = BusFixture;

TEST_F(CarControllerTest, AHeavyBusGathersSpeedSlowlyAndIsGovernedNearEightyKmh) {
  ground();
  makeBus();
  seconds(1);
  drive(1);
  seconds(5);
  // A loaded bus: well under 1.5 m/s^2 on average.
  EXPECT_GT(kmh(), 12);
  EXPECT_LT(kmh(), 32);
  seconds(20);
  EXPECT_GT(kmh(), 74) << "reaches its top speed on a long road";
  EXPECT_LT(kmh(), 81) << "the governor holds it";
  EXPECT_LT(std::abs(position().x), 1.0f) << "drives straight for 350 m";
}

TEST_F(CarControllerTest, FirmBrakesStopItFromFiftyWithinTwentyFiveMetres) {
  ground();
  makeBus();
  seconds(1);
  drive(1);
  while (kmh() < 50) steps(1);
  // Taken on the first step at or above 50 km/h, so the distance below counts only the braking.
  float z = position().z;
  drive(0, 0, 1);
  steps(1);
  EXPECT_TRUE(car->braking());
  seconds(6);
  EXPECT_LT(std::abs(kmh()), 0.5f);
  // From 50 km/h (13.9 m/s), stopping in 25 m takes a mean of about 3.9 m/s^2, and in 8 m about 12
  // m/s^2. The two bounds enclose the believable range.
  EXPECT_LT(position().z - z, 25) << "a firm stop";
  EXPECT_GT(position().z - z, 8) << "not an impossible one";
}

TEST_F(CarControllerTest, FullLockGivesAWideTurningCircle) {
  struct Case {
    float steer;
    float side;  // sign of the heading's x after a quarter turn
  };
  for (Case c : {Case{1, 1}, Case{-1, -1}}) {
    ground();
    makeBus();
    seconds(1);
    drive(0.35f, c.steer);
    // Record the path for a while at low speed; the circle's radius is its width / 2.
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < 60 * 25; ++i) {
      steps(1);
      minX = std::min(minX, position().x);
      maxX = std::max(maxX, position().x);
      // A simple speed hold: the throttle closes above 14 km/h and opens again below it, so the
      // circle is measured at a crawl.
      if (kmh() > 14) drive(0, c.steer);
      else drive(0.35f, c.steer);
    }
    // Half the width in x is the radius only once the bus has come far enough round to reach both
    // extremes, hence the long run.
    float radius = (maxX - minX) / 2;
    EXPECT_GT(radius, 8) << "a bus does not turn on the spot";
    EXPECT_LT(radius, 16) << "but it can turn round in a street";
    EXPECT_GT(body->object().forward().x * c.side + 1, 0) << c.steer;
    EXPECT_GT(wheels[0]->steerAngle() * c.side, 20);
    EXPECT_EQ(wheels[2]->steerAngle(), 0) << "rear wheels do not steer";
    // Both rounds share one engine, so the first bus and its ground must go before the next ones
    // are built in the same place.
    engine.destroy(&body->object());
    for (auto* r : engine.roots()) engine.destroy(r);
    steps(1);
  }
}

TEST_F(CarControllerTest, ReverseIsSlowAndLightsShowBrakingAndReversing) {
  ground();
  makeBus();
  seconds(1);
  drive(-1);
  seconds(10);
  // Speed is signed: negative means backwards, so the upper limit on reversing is the lower bound
  // here.
  EXPECT_LT(kmh(), -10) << "backs up";
  EXPECT_GT(kmh(), -16) << "at a crawl";
  EXPECT_TRUE(car->reversing());
  EXPECT_FALSE(car->braking());
  drive(1);  // throttle against the motion brakes first
  steps(5);
  EXPECT_TRUE(car->braking());
  EXPECT_FALSE(car->reversing());
}

TEST_F(CarControllerTest, HandbrakeHoldsTheBusOnASlope) {
  SceneObject* slope = engine.createObject("slope");
  slope->setWorldPose({0, -0.5f, 0}, eulerDegrees({-8, 0, 0}));
  slope->addComponent<BoxCollider>()->setSize({40, 1, 200});
  // An 8 degree slope rises about 0.5 m over the 3.6 m from the root to the front axle. Starting
  // 0.6 m higher than usual leaves room for that.
  makeBus({0, 2.2f, 0});
  drive(0, 0, 0, true);
  seconds(2);
  // Taken after two seconds, so the drop onto the slope does not count as rolling.
  Vec3 p = position();
  seconds(3);
  EXPECT_LT(glm::length(position() - p), 0.05f);
}

TEST_F(CarControllerTest, ThePlayerDrivesWithTheKeyboardAndTheOnScreenControlsOnlyWhenMobile) {
  ground();
  makeBus();
  seconds(1);
  input.state().keyEvent(Key::Up, true);
  seconds(3);
  EXPECT_GT(kmh(), 5) << "arrow keys always drive";
  input.state().keyEvent(Key::Up, false);

  // Written straight into the shared state, where it stays for the rest of the test. No touch
  // widgets exist here to change it.
  buscar::TouchInput::current.steer = 1;
  seconds(1);
  EXPECT_EQ(wheels[0]->steerAngle(), 0) << "touch input is ignored while the main type is keyboard";
  buscar::ControllerSettings::mainControllerType = buscar::MainControllerType::Mobile;
  seconds(1);
  EXPECT_GT(wheels[0]->steerAngle(), 10);

  // An external driver takes over and hands back.
  drive(0, -1);
  seconds(1);
  EXPECT_LT(wheels[0]->steerAngle(), -10);
  // The touch steer of 1 is still set, so once the external input is gone the wheels swing from
  // below -10 back to above 10 degrees.
  car->releaseInput();
  seconds(1);
  EXPECT_GT(wheels[0]->steerAngle(), 10);
}

}  // namespace
}  // namespace mp::test
