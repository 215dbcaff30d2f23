// A truck on its side is set back on its wheels on the road after its delay.

#include "game/truck/vehicle/truck_demo_driver.h"
#include "game/truck/vehicle/truck_righting.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

class TruckRightingTest : public TruckWorld {
 protected:
  SceneObject* truck = nullptr;
  TruckRighting* righting = nullptr;

  /// A kit truck lying on its right side 6 m off a road that runs along +X.
  void SetUp() override {
    ground();
    SceneObject* road = engine.createObject("Route");
    road->addComponent<TruckRoute>()->waypoints = {{-100, 0, 0}, {0, 0, 0}, {100, 0, 0}};
    kitTruck({3, 1.3f, 6});
    truck = engine.findWithTag("Player");
    truck->setRotation(glm::angleAxis(glm::radians(90.0f), kForward));
    righting = truck->addComponent<TruckRighting>();
  }
  float lean() const { return glm::degrees(std::acos(std::clamp(truck->up().y, -1.0f, 1.0f))); }
};

TEST_F(TruckRightingTest, OnItsSideItWaitsItsDelayThenStandsOnTheRoadHeadingAlongIt) {
  seconds(righting->delay - 0.5);
  EXPECT_GT(lean(), 60) << "still on its side before the delay";
  EXPECT_EQ(righting->timesRighted, 0);
  seconds(1.5);
  EXPECT_EQ(righting->timesRighted, 1);
  seconds(2);
  EXPECT_LT(lean(), 5) << "on its wheels";
  EXPECT_NEAR(truck->position().z, 0, 0.3f) << "on the road, not where it lay";
  EXPECT_NEAR(truck->position().x, 3, 0.5f);
  EXPECT_GT(std::abs(truck->forward().x), 0.98f) << "heading along the road";
  auto* body = truck->getComponent<Rigidbody>();
  EXPECT_LT(glm::length(body->velocity()), 0.5f) << "at rest";
  EXPECT_EQ(righting->timesRighted, 1) << "once";
}

TEST_F(TruckRightingTest, BackOnItsWheelsBeforeTheDelayItIsLeftAlone) {
  seconds(righting->delay - 1);
  truck->setRotation(Quat(1, 0, 0, 0));
  seconds(righting->delay + 1);
  EXPECT_EQ(righting->timesRighted, 0);
  EXPECT_NEAR(truck->position().z, 6, 0.5f) << "where the driver left it";
}

}  // namespace
}  // namespace game::test
