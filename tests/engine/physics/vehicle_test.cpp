#include <cmath>

#include "vehicle_fixture.h"

namespace mp::test {
namespace {

using VehicleTest = VehicleFixture;

TEST_F(VehicleTest, SettlesOnItsSpringsWithoutJitter) {
  ground();
  TestVehicle car = makeVehicle({0, 1.0f, 0});
  steps(150);
  EXPECT_EQ(car.grounded(), 4);
  // Sag = m g / (4 k) = 0.105 m: body at 0.3 + (0.3 - 0.105) + 0.4 above the ground.
  EXPECT_NEAR(car.body->object().position().y, 0.895f, 0.01f);
  Vec3 p = car.body->object().position();
  steps(100);
  EXPECT_LT(glm::length(car.body->object().position() - p), 1e-3f);
}

TEST_F(VehicleTest, MotorDrivesForwardAndBrakesStopIt) {
  ground(400);
  TestVehicle car = makeVehicle({0, 1.0f, 0});
  steps(50);
  car.motor(600);
  steps(150);  // 3 s at about 2 m/s^2
  Vec3 v = car.body->velocity();
  EXPECT_GT(v.z, 4.5f);
  EXPECT_LT(v.z, 7.5f);
  EXPECT_LT(std::abs(v.x), 0.05f) << "drives straight";
  EXPECT_GT(car.wheels[2]->rpm(), 0.0f);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[2]->getGroundHit(hit));
  EXPECT_EQ(hit.collider->object().name(), "ground");

  car.motor(0);
  car.brake(2500);
  steps(100);
  EXPECT_LT(car.speed(), 0.05f);
  float z = car.body->object().position().z;
  steps(100);
  EXPECT_NEAR(car.body->object().position().z, z, 0.01f) << "stays stopped";
}

TEST_F(VehicleTest, SteerAngleTurnsLeftAndRight) {
  struct Case {
    float steer;
    float sign;  // of the heading's X after the turn (+X is right)
  };
  const Case cases[] = {{20, 1}, {-20, -1}};
  ground(400);
  float x = -60;
  for (const Case& c : cases) {
    TestVehicle car = makeVehicle({x += 60, 1.0f, 0});
    steps(30);
    car.body->setVelocity({0, 0, 8});
    car.motor(300);
    car.steer(c.steer);
    steps(60);
    Vec3 heading = car.body->object().forward();
    EXPECT_GT(heading.x * c.sign, 0.3f) << c.steer;
    EXPECT_GT(car.speed(), 3.0f) << c.steer;
    engine.destroy(&car.body->object());
  }
}

TEST_F(VehicleTest, LeavesTheGroundOverARampAndLandsAgain) {
  ground(400);
  // A 15 degree ramp rising along +Z from z = 16 to a 2 m high edge near z = 23.7.
  staticBox("ramp", {0, 0.552f, 20}, {6, 1, 8}, eulerDegrees({-15, 0, 0}));
  TestVehicle car = makeVehicle({0, 1.0f, 0});
  steps(30);
  car.body->setVelocity({0, 0, 15});
  car.motor(400);
  bool airborne = false, landed = false;
  for (int i = 0; i < 300 && !landed; ++i) {
    steps(1);
    if (car.grounded() == 0 && car.body->object().position().z > 23) airborne = true;
    if (airborne && car.grounded() == 4) landed = true;
  }
  EXPECT_TRUE(airborne);
  EXPECT_TRUE(landed);
  WheelHit hit;
  EXPECT_TRUE(car.wheels[0]->getGroundHit(hit));
}

TEST_F(VehicleTest, LowerCentreOfMassRollsLessInATurn) {
  ground(400);
  TestVehicle high = makeVehicle({-60, 1.0f, 0});
  TestVehicle low = makeVehicle({60, 1.0f, 0});
  low.body->setCenterOfMass({0, -0.6f, 0});
  steps(30);
  for (TestVehicle* car : {&high, &low}) {
    car->body->setVelocity({0, 0, 10});
    car->motor(400);
    car->steer(12);
  }
  steps(100);
  float highRoll = std::abs(high.rollDegrees()), lowRoll = std::abs(low.rollDegrees());
  EXPECT_GT(highRoll, 0.5f);
  EXPECT_LT(lowRoll, highRoll * 0.7f) << "high " << highRoll << " low " << lowRoll;
  EXPECT_NEAR(low.body->worldCenterOfMass().y - low.body->object().position().y, -0.6f, 0.05f);
}

TEST_F(VehicleTest, BrakesHoldItParkedOnASlope) {
  struct Case {
    const char* name;
    float brake;
    bool rearOnly;
    bool holds;
  };
  const Case cases[] = {
      {"all four braked", 3000, false, true},
      {"rear two braked", 3000, true, true},
      {"no brakes", 0, false, false},
  };
  Quat tilt = eulerDegrees({-10, 0, 0});  // rises along +Z
  Vec3 normal = tilt * kUp;
  staticBox("slope", -normal * 0.5f, {400, 1, 400}, tilt);
  float x = -40;
  for (const Case& c : cases) {
    TestVehicle car = makeVehicle(Vec3(x += 40, 0, 0) + normal * 0.95f, tilt);
    car.brake(c.brake, c.rearOnly);
    steps(100);
    Vec3 p = car.body->object().position();
    steps(150);
    float moved = glm::length(car.body->object().position() - p);
    if (c.holds) EXPECT_LT(moved, 0.01f) << c.name;
    else EXPECT_GT(moved, 0.5f) << c.name;
  }
}

TEST_F(VehicleTest, BrakesStopAWheelSpinningInTheAir) {
  // No ground: the wheels spin free, as over a jump.
  TestVehicle braked = makeVehicle({0, 50, 0}), coasting = makeVehicle({20, 50, 0});
  braked.motor(400);
  coasting.motor(400);
  steps(10);
  ASSERT_EQ(braked.grounded(), 0);
  ASSERT_GT(braked.wheels[2]->rpm(), 100.0f);
  braked.motor(0);
  coasting.motor(0);
  braked.brake(2500);
  steps(5);
  EXPECT_EQ(braked.wheels[2]->rpm(), 0.0f) << "a braked wheel locks in the air";
  EXPECT_GT(coasting.wheels[2]->rpm(), 100.0f) << "an unbraked one keeps spinning";
}

TEST_F(VehicleTest, WorldPoseFollowsSuspensionAndSteer) {
  ground();
  TestVehicle car = makeVehicle({0, 1.0f, 0});
  steps(150);
  Vec3 pos;
  Quat rot;
  car.wheels[0]->getWorldPose(pos, rot);
  // The wheel centre sits one radius above the ground, below its suspension top.
  EXPECT_NEAR(pos.y, 0.4f, 0.01f);
  EXPECT_LT(pos.y, car.wheels[0]->object().position().y);
  car.steer(30);
  steps(1);
  car.wheels[0]->getWorldPose(pos, rot);
  Vec3 rolling = rot * kForward;
  EXPECT_NEAR(glm::degrees(std::atan2(rolling.x, rolling.z)), 30, 2);
}

}  // namespace
}  // namespace mp::test

namespace mp::test {
namespace {

// A wheel pushes whichever body it sits under now: moved to another car, or
// its body switched off and on again.
// A body's wheels apart in the world's list (one enabled again after another
// car joined) still share the body's load and their anti-roll bar in each step.
TEST_F(VehicleTest, WheelsApartInTheWorldsListDriveAsWheelsTogether) {
  ground(400);
  TestVehicle together = makeVehicle({-60, 1.0f, 0});
  TestVehicle apart = makeVehicle({60, 1.0f, 0});
  for (TestVehicle* car : {&together, &apart}) {
    car->wheels[2]->setAntiRollWheel(car->wheels[3]);
    car->wheels[2]->setAntiRollStiffness(30000);
  }
  makeVehicle({0, 1.0f, 80});
  apart.wheels[2]->setEnabled(false);
  apart.wheels[2]->setEnabled(true);  // now after the third car's wheels
  steps(30);
  for (TestVehicle* car : {&together, &apart}) {
    car->body->setVelocity({0, 0, 10});
    car->motor(400);
    car->steer(12);
  }
  steps(100);
  EXPECT_GT(std::abs(together.rollDegrees()), 0.5f);
  EXPECT_NEAR(apart.rollDegrees(), together.rollDegrees(), 0.01f);
  Vec3 offset = apart.body->object().position() - together.body->object().position();
  EXPECT_LT(glm::length(offset - Vec3(120, 0, 0)), 0.01f);
}

TEST_F(VehicleTest, WheelFollowsItsBodyThroughReparentAndDisable) {
  ground();
  TestVehicle a = makeVehicle({-5, 1.0f, 0});
  TestVehicle b = makeVehicle({5, 1.0f, 0});
  steps(100);
  WheelCollider* moved = a.wheels[0];
  moved->object().setParent(&b.body->object(), false);  // same local place: B's front left gets a second wheel
  steps(150);
  EXPECT_EQ(moved->attachedRigidbody(), b.body);
  // A lost its front-left wheel and leans onto that corner; B's front left sits higher.
  Vec3 aFrontLeft = a.body->object().transformPoint({-0.85f, -0.3f, 1.4f});
  Vec3 aFrontRight = a.body->object().transformPoint({0.85f, -0.3f, 1.4f});
  Vec3 bFrontLeft = b.body->object().transformPoint({-0.85f, -0.3f, 1.4f});
  Vec3 bFrontRight = b.body->object().transformPoint({0.85f, -0.3f, 1.4f});
  EXPECT_LT(aFrontLeft.y, aFrontRight.y - 0.1f);
  EXPECT_GT(bFrontLeft.y, bFrontRight.y + 0.01f);

  b.body->setEnabled(false);
  steps(2);
  EXPECT_FALSE(b.wheels[1]->isGrounded()) << "no body to push";
  b.body->setEnabled(true);
  steps(50);
  EXPECT_TRUE(b.wheels[1]->isGrounded());
  EXPECT_EQ(b.wheels[1]->attachedRigidbody(), b.body);
}

}  // namespace
}  // namespace mp::test
