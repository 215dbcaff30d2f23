// The wheel and body settings a vehicle engineer tunes, on the test bus and
// truck of test_vehicles.h: each setting changes what it should.

#include <cmath>
#include <functional>

#include "test_vehicles.h"
#include "kits/vehicles/vehicle_builder.h"
#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/physics/terrain_collider.h"
#include "physics_fixture.h"

namespace mp::test {
namespace {

constexpr float kKmh = 1 / 3.6f;

class HeavyVehicleTest : public PhysicsFixture {
 protected:
  HeavyVehicleTest() { staticBox("ground", {0, -0.5f, 0}, {3000, 1, 3000}); }

  /// A bus built from `design` after `tune` ran on it, on the ground at `z`, settled.
  vehicles::BuiltVehicle bus(float x, const std::function<void(vehicles::BuiltVehicle&)>& tune = {},
                     vehicles::VehicleDesign design = testBus()) {
    vehicles::BuiltVehicle v = vehicles::buildVehicle(engine, design, {x, 0, -1000});
    if (tune) tune(v);
    return v;
  }
  /// Drives with a steady wheel torque until `kmh`, then holds it there for `seconds`.
  void cruise(vehicles::BuiltVehicle& v, float kmh, float seconds, float steer = 0) {
    for (int i = 0; i < int(seconds * 50); ++i) {
      float s = v.forwardSpeed();
      v.motor(std::clamp((kmh * kKmh - s) * 4000.0f, -0.0f, 2500.0f));
      v.steer(steer);
      steps(1);
    }
  }
  static void eachWheel(vehicles::BuiltVehicle& v, const std::function<void(WheelCollider&)>& f) {
    for (auto* w : v.wheels) f(*w);
  }
};

// Brakes: the service brake shares its work by load; ABS keeps wheels rolling
// and steering where a plain brake locks them; the handbrake acts only on the
// wheels that have one.
TEST_F(HeavyVehicleTest, BrakesAbsAndHandbrake) {
  struct Case {
    const char* name;
    bool abs;
    float torque;
    bool expectLocked;
    float minDistance, maxDistance;  // from 50 km/h, metres
  };
  const Case cases[] = {
      {"full brake, ABS", true, 6000, false, 15, 20},
      {"4x torque, ABS", true, 24000, false, 10, 14},
      {"4x torque, no ABS", false, 24000, true, 12, 20},
  };
  float x = -400;
  for (const Case& c : cases) {
    vehicles::BuiltVehicle v = bus(x += 200);
    v.setAbs(c.abs);
    steps(50);
    cruise(v, 50, 25);
    float z0 = v.body->position().z;
    float speed0 = v.forwardSpeed();
    bool anyLocked = false;
    v.motor(0);
    v.brake(c.torque);
    for (int i = 0; i < 500 && v.speed() > 0.01f; ++i) {
      steps(1);
      for (auto* w : v.wheels) anyLocked |= w->isLocked();
    }
    float d = v.body->position().z - z0;
    EXPECT_NEAR(speed0, 50 * kKmh, 0.5f) << c.name;
    EXPECT_EQ(anyLocked, c.expectLocked) << c.name;
    EXPECT_GT(d, c.minDistance) << c.name;
    EXPECT_LT(d, c.maxDistance) << c.name;
    EXPECT_LT(v.speed(), 0.01f) << c.name;
  }

  // Held by the service brake, each wheel of the rear-heavy bus works in
  // proportion to its load.
  vehicles::BuiltVehicle p = bus(300);
  p.brake(3000);
  steps(50);
  // Pushed gently forward: the brakes resist by load (evenly shared, the
  // lighter rear wheels would work 20 % harder per newton of load).
  for (int i = 0; i < 20; ++i) {
    p.body->addForce(Vec3(0, 0, 8000));
    steps(1);
  }
  WheelHit front, rear;
  ASSERT_TRUE(p.wheels[0]->getGroundHit(front));
  ASSERT_TRUE(p.wheels[2]->getGroundHit(rear));
  EXPECT_GT(rear.force, 0);
  EXPECT_NEAR(front.forwardForce / front.force, rear.forwardForce / rear.force, 0.05f * std::abs(rear.forwardForce / rear.force));
  EXPECT_LT(front.forwardForce, -100.0f);

  // The handbrake holds the wheels that have a handbrake torque and no others.
  vehicles::BuiltVehicle h = bus(500);
  steps(50);
  cruise(h, 20, 8);
  h.motor(0);
  h.handbrake(true);
  steps(10);
  for (size_t i = 0; i < h.wheels.size(); ++i) EXPECT_EQ(h.wheels[i]->isLocked(), h.driven[i]) << "wheel " << i;
}

// Tyres and roll: softer slip curves turn less at a small steer angle;
// anti-roll bars cut the roll in a steady turn; grip that falls with load
// lowers the cornering limit.
TEST_F(HeavyVehicleTest, SlipCurvesLoadSensitivityAndAntiRollBars) {
  struct Result {
    float yawRate = 0, roll = 0, lateral = 0;
  };
  auto corner = [&](float x, float kmh, float steer, const std::function<void(vehicles::BuiltVehicle&)>& tune) {
    vehicles::BuiltVehicle v = bus(x, tune);
    steps(50);
    cruise(v, kmh, 20);
    cruise(v, kmh, 8, steer);
    Result r;
    r.yawRate = std::abs(v.body->angularVelocity().y);
    r.roll = std::abs(v.rollDegrees());
    r.lateral = r.yawRate * v.speed();
    engine.destroy(&v.body->object());
    return r;
  };
  auto stiffness = [](float s) {
    return [s](vehicles::BuiltVehicle& v) {
      for (size_t i = 0; i < v.wheels.size(); ++i)
        if (v.steered[i]) v.wheels[i]->setSidewaysStiffness(s);
    };
  };
  // At 50 km/h and 3 degrees, softer front tyres need more slip angle: understeer.
  Result stiff = corner(-600, 50, 3, stiffness(12)), soft = corner(-400, 50, 3, stiffness(4));
  EXPECT_LT(soft.yawRate, stiff.yawRate * 0.9f) << soft.yawRate << " vs " << stiff.yawRate;

  Result bars = corner(-200, 35, 20, {});
  Result noBars = corner(0, 35, 20, [](vehicles::BuiltVehicle& v) {
    eachWheel(v, [](WheelCollider& w) { w.setAntiRollStiffness(0); });
  });
  EXPECT_GT(bars.roll, 0.3f);
  EXPECT_LT(bars.roll, noBars.roll * 0.8f) << bars.roll << " vs " << noBars.roll;

  // On full lock past the grip, the lateral acceleration is what the tyres give.
  Result linear = corner(200, 35, 33, [](vehicles::BuiltVehicle& v) {
    eachWheel(v, [](WheelCollider& w) { w.setLoadSensitivity(0); });
  });
  Result sensitive = corner(400, 35, 33, [](vehicles::BuiltVehicle& v) {
    eachWheel(v, [](WheelCollider& w) { w.setLoadSensitivity(0.3f); });
  });
  EXPECT_LT(sensitive.lateral, linear.lateral * 0.95f) << sensitive.lateral << " vs " << linear.lateral;
  Result slides = corner(600, 35, 33, [](vehicles::BuiltVehicle& v) {
    eachWheel(v, [](WheelCollider& w) { w.setSidewaysFalloff(0.4f); });
  });
  EXPECT_LT(slides.lateral, linear.lateral * 0.95f) << slides.lateral << " vs " << linear.lateral;
}

// Suspension: preload raises the ride by preload / spring; rebound damping
// stops the bounce after a drop; the bump stop keeps a hard landing inside
// the travel; the compression reads as the spring says.
TEST_F(HeavyVehicleTest, PreloadDampingAndBumpStop) {
  vehicles::VehicleDesign design = testBus();
  vehicles::BuiltVehicle base = bus(-300);
  vehicles::BuiltVehicle raised = bus(-150, [](vehicles::BuiltVehicle& v) {
    eachWheel(v, [](WheelCollider& w) { w.setPreload(w.preload() + 0.04f * w.spring()); });
  });
  steps(200);
  EXPECT_NEAR(base.wheels[0]->compression(), 0.12f, 0.01f);
  EXPECT_NEAR(base.wheels[2]->compression(), 0.12f, 0.01f);
  EXPECT_NEAR(raised.body->position().y - base.body->position().y, 0.04f, 0.005f);
  EXPECT_NEAR(std::abs(base.rollDegrees()) + std::abs(glm::degrees(std::asin((base.body->rotation() * kForward).y))), 0,
              0.1f)
      << "sits level";

  struct Drop {
    const char* name;
    std::function<void(WheelCollider&)> tune;
  };
  struct Outcome {
    float overshoot = 0, overrun = 0, peak = 0;
  };
  auto drop = [&](float x, float height, const std::function<void(WheelCollider&)>& tune) {
    vehicles::BuiltVehicle v = bus(x, [&](vehicles::BuiltVehicle& b) { eachWheel(b, tune); });
    steps(200);
    float rest = v.body->position().y;
    v.body->object().setPosition(v.body->position() + Vec3(0, height, 0));
    Outcome o;
    bool landed = false;
    for (int i = 0; i < 150; ++i) {
      steps(1);
      if (v.wheels[0]->isGrounded()) landed = true;
      if (landed && i > 5) o.overshoot = std::max(o.overshoot, v.body->position().y - rest);
      for (auto* w : v.wheels) {
        o.overrun = std::max(o.overrun, w->compression() - design.travel);
        o.peak = std::max(o.peak, w->suspensionForce());
      }
    }
    engine.destroy(&v.body->object());
    return o;
  };
  Outcome plain = drop(0, 0.6f, [](WheelCollider&) {});
  Outcome loose = drop(150, 0.6f, [](WheelCollider& w) { w.setReboundDamper(w.damper() * 0.2f); });
  Outcome noStop = drop(300, 0.6f, [](WheelCollider& w) { w.setBumpStop(0); });
  EXPECT_LT(plain.overshoot, loose.overshoot * 0.7f) << plain.overshoot << " vs " << loose.overshoot;
  EXPECT_LT(plain.overrun, 0.03f);
  EXPECT_GT(noStop.overrun, plain.overrun + 0.03f) << noStop.overrun << " vs " << plain.overrun;
  EXPECT_LT(plain.peak, 12 * 22072.0f) << "a progressive stop, not a wall";
}

/// Counts the body's collisions: a scrape.
struct Scrapes : Behaviour {
  int count = 0;
  void onCollisionEnter(const Collision&) override { ++count; }
};

// Rough ground at 40 km/h: the bump stop keeps the body off the ground and the
// loads moderate, and the wheels stay on the terrain's triangles.
TEST_F(HeavyVehicleTest, RoughGroundAtFortyNoScrapeWheelsDown) {
  for (const vehicles::VehicleDesign& design : {testBus(), testTruck()}) {
    // +-5 cm random heights on a 1 m grid, 12 m wide and 200 m long, level with the ground.
    int nx = 13, nz = 201;
    std::vector<float> h(size_t(nx) * size_t(nz));
    uint32_t seed = 7;
    for (float& y : h) {
      seed = seed * 1664525u + 1013904223u;
      y = (float(seed >> 8) / float(1 << 24) * 2 - 1) * 0.05f;
    }
    SceneObject* rough = engine.createObject("rough");
    rough->setPosition({-6, 0.001f, 0});
    auto* t = rough->addComponent<TerrainCollider>();
    t->setCellSize(1);
    t->setHeights(nx, nz, std::move(h));
    vehicles::BuiltVehicle v = vehicles::buildVehicle(engine, design, {0, 0, -100});
    auto* scrapes = v.body->object().addComponent<Scrapes>();
    steps(50);
    cruise(v, 40, 9);  // reaches the rough part at full speed
    ASSERT_LT(v.body->position().z, 0.0f) << design.name;
    scrapes->count = 0;
    int airborne = 0;
    float peak = 0;
    while (v.body->position().z < 190) {
      cruise(v, 40, 0.02f);
      airborne += int(v.wheels.size()) - v.grounded();
      for (auto* w : v.wheels) peak = std::max(peak, w->suspensionForce());
    }
    float staticLoad = design.mass * 9.81f / float(v.wheels.size());
    EXPECT_EQ(scrapes->count, 0) << design.name;
    EXPECT_EQ(airborne, 0) << design.name;
    EXPECT_LT(peak, 4 * staticLoad) << design.name;
    EXPECT_GT(v.forwardSpeed(), 38 * kKmh) << design.name;
    engine.destroy(&v.body->object());
    engine.destroy(rough);
    steps(1);
  }
}

// Air drag and rolling resistance: coasting loses speed as the settings say.
TEST_F(HeavyVehicleTest, AirDragAndRollingResistance) {
  struct Case {
    float dragArea, rolling, kmh;
  };
  const Case cases[] = {{0, 0.008f, 30}, {0, 0.02f, 30}, {5.5f, 0.008f, 80}, {0, 0.008f, 80}};
  float x = -400;
  for (const Case& c : cases) {
    vehicles::BuiltVehicle v = bus(x += 200, [&](vehicles::BuiltVehicle& b) {
      b.body->setDragArea(c.dragArea);
      eachWheel(b, [&](WheelCollider& w) { w.setRollingResistance(c.rolling); });
    });
    steps(50);
    v.body->setVelocity(v.body->rotation() * kForward * (c.kmh * kKmh));
    steps(10);
    float s0 = v.forwardSpeed();
    steps(50);
    float decel = s0 - v.forwardSpeed();
    float s = (s0 + v.forwardSpeed()) / 2;
    float expected = c.rolling * 9.81f + 0.5f * Rigidbody::kAirDensity * c.dragArea * s * s / v.design.mass;
    EXPECT_NEAR(decel, expected, 0.1f * expected + 0.005f) << c.dragArea << " " << c.rolling;
    engine.destroy(&v.body->object());
  }
}

// At rest the slip curves give no creep: parked on the flat, along a 10 %
// slope on the handbrake and across one with no brake at all, the bus stays
// put with every wheel on the ground.
TEST(HeavyVehicleParking, HoldsWithoutCreepOrJitter) {
  struct Case {
    const char* name;
    float grade;  // rise per metre
    bool across;  // the slope falls to the bus's right
    bool handbrake;
    bool holds;
  };
  const Case cases[] = {
      {"flat, no brake", 0, false, false, true},
      {"10 % along, handbrake", 0.10f, false, true, true},
      {"10 % across, no brake", 0.10f, true, false, true},
      {"20 % along, handbrake", 0.20f, false, true, true},
      {"10 % along, no brake", 0.10f, false, false, false},
  };
  registerPhysicsTypes();
  for (const Case& c : cases) {
    PhysicsWorld world;
    Engine engine;
    engine.addSystem(&world);
    Quat tilt = glm::angleAxis(-std::atan(c.grade), c.across ? kForward : kRight);
    SceneObject* g = engine.createObject("ground");
    g->setWorldPose(tilt * Vec3(0, -0.5f, 0), tilt);
    g->addComponent<BoxCollider>()->setSize({200, 1, 200});
    vehicles::BuiltVehicle v = vehicles::buildVehicle(engine, testBus(), tilt * Vec3(0, 0.02f, 0), tilt);
    v.handbrake(c.handbrake);
    // Kept awake, as a vehicle with its engine running is: sleep must not hide a creep.
    auto run = [&](int n) {
      for (int i = 0; i < n; ++i) {
        v.body->wakeUp();
        engine.frame(kFrame);
      }
    };
    run(5 * 60);
    Vec3 p = v.body->position();
    float worst = 0;
    int airborne = 0;
    for (int i = 0; i < 20 * 60; ++i) {
      run(1);
      worst = std::max(worst, glm::length(v.body->position() - p));
      airborne += int(v.wheels.size()) - v.grounded();
    }
    if (c.holds) {
      EXPECT_LT(worst, 0.002f) << c.name;
      EXPECT_EQ(airborne, 0) << c.name;
    } else {
      EXPECT_GT(worst, 1.0f) << c.name;
    }
  }
}

TEST_F(HeavyVehicleTest, InertiaTensorCanBeSetAndReset) {
  vehicles::BuiltVehicle v = bus(0);
  steps(1);
  EXPECT_NEAR(v.body->inertiaTensor().z, 25000, 1);
  v.body->setInertiaTensor({1000, 2000, 3000});
  steps(1);
  EXPECT_NEAR(v.body->inertiaTensor().y, 2000, 0.5f);
  v.body->resetInertiaTensor();
  steps(1);
  // From the body's box: m (w^2 + l^2) / 12 about Y.
  EXPECT_NEAR(v.body->inertiaTensor().y, 12000 * (2.55f * 2.55f + 12 * 12) / 12, 300);
  v.body->setInertiaTensor({0, 1, 1});  // refused
  steps(1);
  EXPECT_NEAR(v.body->inertiaTensor().y, 12000 * (2.55f * 2.55f + 12 * 12) / 12, 300);
}

}  // namespace
}  // namespace mp::test
