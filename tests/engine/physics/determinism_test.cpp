#include <gtest/gtest.h>

#include <vector>

#include "test_vehicles.h"
#include "kits/vehicles/vehicle_builder.h"
#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "vehicle_fixture.h"

namespace mp::test {
namespace {

/// A driving, turning vehicle among falling boxes; returns every body's pose after `n` steps.
class Scene : public VehicleFixture {
 public:
  void TestBody() override {}
  std::vector<float> run(long n) {
    ground(200);
    staticBox("ramp", {0, 0.3f, 15}, {4, 1, 6}, eulerDegrees({-12, 0, 0}));
    TestVehicle car = makeVehicle({0, 1.0f, 0});
    // A bus with anti-roll bars, ABS and load-sensitive tyres, braking in a turn.
    vehicles::BuiltVehicle bus = vehicles::buildVehicle(engine, testBus(), {-30, 0, 0});
    std::vector<Rigidbody*> bodies{car.body, bus.body};
    for (int i = 0; i < 12; ++i)
      bodies.push_back(dynamicBox("box" + std::to_string(i), {float(i % 4) * 1.5f - 2, 2.0f + float(i / 4) * 1.2f, 30}));
    steps(20);
    car.motor(500);
    bus.motor(1500);
    for (long s = 0; s < n; s += 50) {
      car.steer(float((s / 50) % 3) * 10 - 10);
      bus.steer(float((s / 50) % 3) * 12 - 12);
      if (s == n / 2) bus.motor(0), bus.brake(20000);
      steps(50);
    }
    std::vector<float> out;
    for (auto* rb : bodies) {
      Vec3 p = rb->object().position();
      Quat q = rb->object().rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
  }
};

TEST(Determinism, TheSameSceneTwiceGivesIdenticalPoses) {
  std::vector<float> first, second;
  {
    Scene s;
    first = s.run(1000);
  }
  {
    Scene s;
    second = s.run(1000);
  }
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "value " << i;
  // The scene really moved: the car left the start.
  EXPECT_GT(std::abs(first[2]) + std::abs(first[0]), 5.0f);
}

}  // namespace
}  // namespace mp::test
