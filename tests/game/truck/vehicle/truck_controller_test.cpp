// The drivetrain on a real physics world: gearbox, steering, revs, braking,
// control off, smoke and dust, headlights.

#include <cmath>

#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

class TruckControllerTest : public TruckWorld {
 protected:
  TruckController* truck = nullptr;
  void SetUp() override {
    ground();
    truck = drivetrainTruck();
    frames(30);  // settle on the suspension
  }
  /// Holds the truck at a forward speed (mph) for n frames: nothing on the
  /// wheels pushes along the road, so the speed set before each frame stays.
  void holdSpeed(float mph, int n) {
    for (int i = 0; i < n; ++i) {
      truck->rigid->setVelocity(truck->object().forward() * (mph / TruckController::kMphPerMs));
      engine.frame(kFrame);
    }
  }
};

TEST_F(TruckControllerTest, AtRestTheTruckReversesAndHoldsGearZero) {
  truck->currentGear = 3;
  holdSpeed(0, 10);
  EXPECT_TRUE(truck->Reversng);
  EXPECT_TRUE(truck->isGrounded);
  EXPECT_EQ(truck->currentGear, 0) << "standing on the ground resets the gear";
}

TEST_F(TruckControllerTest, GearboxShiftsOneBandAtATime) {
  struct Case {
    const char* what;
    int gearBefore;
    float mph;
    int frames;
    int gearAfter;
  };
  // 20 gears over 140 mph: one band is 7 mph.
  const Case cases[] = {
      {"just below the first band's top: no shift", 0, 6.9f, 60, 0},
      {"above 7 mph: upshift asked, not yet engaged at 0.25 s", 0, 7.5f, 15, 0},
      {"engaged once the 0.3 s delay is over", 0, 7.5f, 30, 1},
      {"above 14 mph from gear 1: the next one", 1, 14.5f, 30, 2},
      {"inside its band a gear holds", 5, 37, 60, 5},
      {"the top gear above its band stays the top gear", 19, 145, 60, 19},
  };
  for (const Case& k : cases) {
    truck->currentGear = k.gearBefore;
    holdSpeed(k.mph, k.frames);
    EXPECT_EQ(truck->currentGear, k.gearAfter) << k.what;
    holdSpeed(0, 20);  // back to rest, gear 0
  }
}

TEST_F(TruckControllerTest, SlowingDropsOneGearPerCheckOnTheNextFrame) {
  truck->currentGear = 5;
  holdSpeed(38, 20);  // inside gear 5's band (35..42 mph)
  ASSERT_EQ(truck->currentGear, 5);
  holdSpeed(34, 1);  // just below it
  EXPECT_GE(truck->currentGear, 4) << "at most one gear per frame";
  holdSpeed(34, 10);
  EXPECT_EQ(truck->currentGear, 4) << "34 mph lies in gear 4's band";
  holdSpeed(10, 2);
  EXPECT_GE(truck->currentGear, 2);
  holdSpeed(10, 10);
  EXPECT_EQ(truck->currentGear, 1);
}

TEST_F(TruckControllerTest, InTheAirTheGearStays) {
  truck->rigid->setUseGravity(false);
  truck->rigid->setVelocity({0, 0, 0});
  truck->object().setPosition({0, 20, 0});
  frames(3);
  truck->currentGear = 3;
  holdSpeed(80, 60);
  EXPECT_FALSE(truck->isGrounded);
  EXPECT_EQ(truck->currentGear, 3);
  holdSpeed(0, 30);
  EXPECT_EQ(truck->currentGear, 3) << "not even at rest";
}

TEST_F(TruckControllerTest, AfterAStepEachWheelModelSitsAtItsCollidersPose) {
  truck->Move(1, 1, 0);  // steered and driven: the wheels turn away from the models' rest pose
  frames(30);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Vec3 p;
    Quat q;
    wheelOf(&truck->object(), i)->getWorldPose(p, q);
    SceneObject* model = truck->Wheel_Transforms[size_t(i)].get();
    ASSERT_NE(model, nullptr);
    // Posed in the last physics step; the step itself moved the truck on a little since.
    EXPECT_LT(glm::distance(model->position(), p), 0.05f);
    EXPECT_GT(std::abs(glm::dot(model->rotation(), q)), 0.999f);
  }
}

TEST_F(TruckControllerTest, ATruckMissingAWheelColliderOrAWheelModelStillDrivesAndBrakes) {
  truck->Wheel_Transforms[1] = {};
  truck->Wheel_Colliders[3] = {};
  keys().keyEvent(Key::Space, true);
  frames(1);
  truck->Move(0.5f, 1, 0);
  truck->InputKeyboard();
  frames(5);
  Vec3 p;
  Quat q;
  wheelOf(&truck->object(), 0)->getWorldPose(p, q);
  EXPECT_LT(glm::distance(truck->Wheel_Transforms[0]->position(), p), 0.05f) << "the others are still posed";
  EXPECT_EQ(wheelOf(&truck->object(), 2)->brakeTorque(), truck->brakePower);
  keys().keyEvent(Key::Space, false);
}

TEST_F(TruckControllerTest, ForwardHoweverSlowlyTheFirstGearsRatioDrives) {
  truck->gearRatio[0] = 3;
  truck->Move(0, 1, 0);
  holdSpeed(2, 5);  // 0.9 m/s, inside gear 0's band
  EXPECT_FALSE(truck->Reversng);
  ASSERT_EQ(truck->currentGear, 0);
  EXPECT_FLOAT_EQ(wheelOf(&truck->object(), 2)->motorTorque(), truck->motorPower * 3);
}

TEST_F(TruckControllerTest, SteeringNarrowsWithSpeedAndIsNotClampedPastMaxSpeed) {
  struct Case {
    float speedMs, expected;
  };
  const Case cases[] = {
      {0, 25 * 0.02f * 43},    // 21.5 degrees
      {70, 16 * 0.02f * 43},   // half of MaxSpeed as a number of m/s
      {140, 7 * 0.02f * 43},   // minSteer
      {280, -11 * 0.02f * 43}, // beyond: the factor goes on falling
  };
  for (const Case& k : cases) EXPECT_NEAR(truck->steerAngleFor(1, k.speedMs, 0.02f), k.expected, 1e-4f) << k.speedMs;
  truck->Move(1, 0, 0);
  frames(2);
  EXPECT_NEAR(wheelOf(&truck->object(), 0)->steerAngle(), 21.5f, 0.2f) << "the wheels get it each physics step";
  EXPECT_NEAR(wheelOf(&truck->object(), 1)->steerAngle(), 21.5f, 0.2f);
  EXPECT_EQ(wheelOf(&truck->object(), 2)->steerAngle(), 0);
}

TEST_F(TruckControllerTest, RevsFollowTheGearAndTheSpeedInItsBand) {
  auto settle = [&](int gear, float mph) {
    truck->currentGear = gear;
    truck->CurrentSpeed = mph;
    for (int i = 0; i < 300; ++i) truck->CalculateRevs();
    return truck->Revs;
  };
  EXPECT_NEAR(settle(0, 0), 0, 1e-3f);
  EXPECT_NEAR(settle(0, 3.5f), 0.5f, 1e-3f);
  EXPECT_NEAR(settle(0, 7), 1, 1e-3f);
  EXPECT_NEAR(settle(10, 70), 0.75f, 1e-3f) << "gear 10 of 20 starts at 1 - 0.5^2";
  EXPECT_NEAR(settle(10, 77), 1, 1e-3f);
  EXPECT_NEAR(settle(10, 200), 1, 1e-3f);
}

TEST_F(TruckControllerTest, SpaceBrakesTheRearWheelsWhateverTheInputSource) {
  truck->Move(0, 1, 0);  // throttle from a touch button
  keys().keyEvent(Key::Space, true);
  keys().keyEvent(Key::Up, true);  // and from the keyboard, with Space
  frames(1);
  truck->Move(0, 1, 0);
  truck->InputKeyboard();  // Space held: brake input = brakePower
  ASSERT_GT(truck->motorInput, 0) << "the throttle is held with Space";
  frames(1);
  for (int i : {2, 3}) {
    EXPECT_EQ(wheelOf(&truck->object(), i)->motorTorque(), 0) << i;
    EXPECT_EQ(wheelOf(&truck->object(), i)->brakeTorque(), truck->brakePower) << i;
  }
  for (int i : {0, 1}) EXPECT_EQ(wheelOf(&truck->object(), i)->brakeTorque(), 0) << "front wheels never brake";
  keys().keyEvent(Key::Space, false);
  keys().keyEvent(Key::Up, false);
  frames(1);
  truck->Move(0, 1, 0);
  frames(1);
  EXPECT_EQ(wheelOf(&truck->object(), 2)->brakeTorque(), 0);
  EXPECT_EQ(wheelOf(&truck->object(), 2)->motorTorque(), truck->motorPower) << "at rest: no gear ratio";
}

// The fuel-out and the finish switch control off while the player still holds
// the throttle: the truck must come to rest and stay there, not drive on.
TEST_F(TruckControllerTest, WithControlOffAHeldThrottleNoLongerDrivesAndTheTruckStops) {
  auto drive = [&](int n) {
    for (int i = 0; i < n; ++i) {
      truck->Move(0.5f, 1, 0);  // as the input hands it over every frame
      truck->InputKeyboard();
      truck->Move(0.5f, 1, 0);  // a touch throttle after the keys
      engine.frame(kFrame);
    }
  };
  truck->brakePower = 4000;  // as the shipped trucks have it
  keys().keyEvent(Key::Up, true);
  drive(180);
  ASSERT_GT(truck->CurrentSpeed, 5) << "under way before control goes";
  truck->canControl = false;
  drive(2);  // the input of one frame reaches the wheels at the next physics step
  EXPECT_EQ(truck->motorInput, 0) << "no throttle without control";
  EXPECT_EQ(truck->steerInput, 0);
  for (int i : {2, 3}) {
    EXPECT_EQ(wheelOf(&truck->object(), i)->motorTorque(), 0) << i;
    EXPECT_EQ(wheelOf(&truck->object(), i)->brakeTorque(), truck->brakePower) << "braked without Space, wheel " << i;
  }
  drive(240);
  EXPECT_LT(truck->CurrentSpeed, 0.5f) << "stopped within four seconds";
  Vec3 at = truck->object().position();
  drive(120);
  EXPECT_LT(glm::length(truck->object().position() - at), 0.2f) << "and stays put";
  keys().keyEvent(Key::Up, false);
}

TEST_F(TruckControllerTest, SmokeBelowThirtyMphWithThrottleDustAbove) {
  SceneObject* fx = engine.createObject("Exhaust", &truck->object());
  truck->smoke = fx->addComponent<ParticleSystem>();
  truck->roadParticle = engine.createObject("Dust", &truck->object())->addComponent<ParticleSystem>();
  // References are taken on the first frame: make a fresh truck take them.
  truck->emSmoke = truck->smoke->emission();
  truck->emRoad = truck->roadParticle->emission();
  truck->motorInput = 1;
  holdSpeed(29, 3);
  EXPECT_TRUE(truck->smoke->emissionEnabled);
  EXPECT_FALSE(truck->roadParticle->emissionEnabled);
  holdSpeed(30.2f, 3);
  EXPECT_FALSE(truck->smoke->emissionEnabled);
  EXPECT_TRUE(truck->roadParticle->emissionEnabled);
  holdSpeed(10, 3);
  truck->motorInput = 0;
  holdSpeed(10, 3);
  EXPECT_FALSE(truck->smoke->emissionEnabled) << "no throttle, no smoke";
}

class HeadlightTest : public TruckWorld {};

TEST_F(HeadlightTest, HeadlightsShowAtNightExceptInAGarage) {
  struct Case {
    const char* scene;
    int night;
    Color sky;  // the scene's "_SkyColor"; alpha 0 for a scene without a sky material
    bool shown;
  };
  const Color none(0, 0, 0, 0), day(0.35f, 0.55f, 0.85f, 1), dusk(0.1f, 0.1f, 0.12f, 1), night(0.01f, 0.02f, 0.07f, 1);
  const Case cases[] = {
      {"MainLevel", 3, none, true},
      {"MainLevel", 0, none, false},
      {"MainLevel", 1, none, false},
      {"Truck Garage View", 3, none, false},
      {"MainLevel", 3, day, true},              // the stored choice alone still lights them
      {"MainLevelNight", 0, night, true},       // a night level opened directly
      {"MainLevelNight", 0, dusk, false},       // only a dark sky counts as night
      {"MainLevel", 0, day, false},
      {"Truck Garage View", 0, night, false},
  };
  for (const Case& k : cases) {
    enterScene(k.scene);
    RenderSettings::reset();
    if (k.sky.a > 0) {
      RenderSettings::skybox = std::make_shared<Material>(MaterialKind::Skybox);
      RenderSettings::skybox->setColor("_SkyColor", k.sky);
    }
    Prefs::setInt("NightMode", k.night);
    TruckController* t = drivetrainTruck();
    SceneObject* lights = engine.createObject("Headlights", &t->object());
    lights->setActive(!k.shown);
    t->frontLight = lights;
    frames(1);
    EXPECT_EQ(lights->activeSelf(), k.shown) << k.scene << " " << k.night << " sky " << k.sky.b;
  }
  RenderSettings::reset();
}

}  // namespace
}  // namespace game::test
