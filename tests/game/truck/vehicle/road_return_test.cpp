// A truck off the playable area goes back to the road: where it was last on
// it, facing along it, at rest, behind a short fade; on the road nothing moves it.

#include "engine/ui/image.h"
#include "game/truck/vehicle/road_return.h"
#include "game/truck/vehicle/truck_demo_driver.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

class RoadReturnTest : public TruckWorld {
 protected:
  RoadReturn* keeper = nullptr;
  Image* fade = nullptr;
  KitController* kit = nullptr;

  void SetUp() override {
    ground(300);
    kit = kitTruck({0, 1.2f, -30});
    SceneObject* level = engine.createObject("Level");
    level->addComponent<TruckRoute>()->waypoints = {{0, 0, -50}, {0, 0, 50}, {40, 0, 90}};
    keeper = level->addComponent<RoadReturn>();
    keeper->areaHalfSize = 100;
    SceneObject* f = engine.createObject("Fade");
    f->setActive(false);
    fade = f->addComponent<Image>();
    fade->color = {0, 0, 0, 0};
    keeper->fade = fade;
    frames(30);
  }
  SceneObject& truck() { return kit->object(); }
  void teleport(Vec3 at) {
    truck().setPosition(at);
    frames(1);
  }
};

TEST_F(RoadReturnTest, OutsideIsBeyondTheEdgesOrBelowTheGround) {
  struct Case {
    Vec3 at;
    bool outside;
    const char* why;
  };
  const Case cases[] = {{{0, 1, 0}, false, "the middle"},
                        {{99, 1, -99}, false, "inside a corner"},
                        {{101, 1, 0}, true, "beyond +x"},
                        {{0, 1, -101}, true, "beyond -z"},
                        {{0, -5, 0}, true, "fallen below the ground"}};
  for (const Case& k : cases) EXPECT_EQ(keeper->outside(k.at), k.outside) << k.why;
}

TEST_F(RoadReturnTest, OffTheEdgeTheTruckFadesOutAndComesBackWhereItLastWasOnTheRoad) {
  teleport({1.5f, 1.2f, 20});  // on the road, beside the centre line
  EXPECT_TRUE(keeper->remembered);
  teleport({25, 1.2f, 30});  // onto the grass: still inside, not remembered there
  frames(10);
  EXPECT_EQ(keeper->returns, 0) << "grass inside the area is not lost";
  EXPECT_NEAR(keeper->roadPoint.z, 20, 0.5f);

  teleport({150, 1.2f, 30});
  kit->move(1, 0.5f, false);  // the player still on the throttle
  EXPECT_TRUE(keeper->returning);
  frames(8);
  EXPECT_GT(fade->color.a, 0.2f) << "the screen darkens first";
  EXPECT_TRUE(fade->object().activeSelf());
  EXPECT_GT(truck().position().x, 100) << "and only then the truck moves";
  seconds(0.8);
  EXPECT_FALSE(keeper->returning);
  EXPECT_EQ(keeper->returns, 1);
  EXPECT_FALSE(fade->object().activeSelf()) << "the fade is gone again";
  kit->move(0, 0, false);
  seconds(1);
  Vec3 p = truck().position();
  EXPECT_NEAR(p.x, 0, 0.5f) << "on the centre line";
  EXPECT_NEAR(p.z, 20, 2) << "where it left the road";
  EXPECT_GT(glm::dot(truck().forward(), Vec3(0, 0, 1)), 0.98f) << "facing along the road";
  EXPECT_GT(glm::dot(truck().up(), kUp), 0.98f) << "on its wheels";
  EXPECT_FALSE(keeper->outside(p));
}

TEST_F(RoadReturnTest, AFallBelowTheGroundOnTheBendComesBackFacingAlongTheBend) {
  teleport({20, 1.2f, 70});  // on the second leg, heading 45 degrees
  EXPECT_NEAR(keeper->roadHeading, 45, 0.5f);
  teleport({20, -6, 70});
  seconds(1);
  EXPECT_EQ(keeper->returns, 1);
  EXPECT_GT(truck().position().y, 0) << "back on the ground";
  Vec3 f = truck().forward();
  EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 45, 3);
}

}  // namespace
}  // namespace game::test
