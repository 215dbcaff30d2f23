// The drive kit's wheel set: models follow the wheel of the same place, gaps in
// either list are skipped, and steering aims both front wheels at one centre.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "kits/drive/steering.h"
#include "kits/drive/wheel_set.h"

namespace mp::test {
namespace {

class WheelSetTest : public ::testing::Test {
 protected:
  PhysicsWorld world;
  Engine engine;
  std::vector<Ref<WheelCollider>> front, rear;

  WheelSetTest() {
    registerPhysicsTypes();
    engine.addSystem(&world);
    SceneObject* g = engine.createObject("Ground");
    g->setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->setSize({100, 1, 100});
    SceneObject* body = engine.createObject("Body");
    body->setPosition({0, 1, 0});
    body->addComponent<BoxCollider>()->setSize({2, 1, 6});
    body->addComponent<Rigidbody>()->setMass(2000);
    // Front axle 2 m ahead, rear axle 2 m behind: a 4 m wheelbase, 1 m half track.
    const Vec3 at[] = {{-1, -0.4f, 2}, {1, -0.4f, 2}, {-1, -0.4f, -2}, {1, -0.4f, -2}};
    for (int i = 0; i < 4; ++i) {
      SceneObject* w = engine.createObject("Wheel", body);
      w->setLocalPosition(at[i]);
      auto* wc = w->addComponent<WheelCollider>();
      wc->setRadius(0.4f);
      (i < 2 ? front : rear).push_back(Ref<WheelCollider>(wc));
    }
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.0 / 60.0);
  }
  std::vector<WheelCollider*> all() { return {front[0].get(), front[1].get(), rear[0].get(), rear[1].get()}; }
};

TEST_F(WheelSetTest, ModelsFollowTheirWheelsFromAnOffsetAndGapsAreSkipped) {
  frames(20);  // settled on its springs, so the poses differ from the wheels' places
  std::vector<Ref<SceneObject>> models;
  for (int i = 0; i < 3; ++i) models.push_back(Ref<SceneObject>(engine.createObject("Model")));
  models.insert(models.begin() + 1, Ref<SceneObject>());  // a missing model
  std::vector<Ref<WheelCollider>> wheels = rear;
  wheels.push_back(Ref<WheelCollider>());                  // a missing wheel

  // The rear wheels' models sit after the two front ones in the list; the
  // missing wheel has model 4, past the end of the list.
  drive::followWheels(front, models);
  drive::followWheels(wheels, models, 2);
  const std::vector<WheelCollider*> shown = {front[0].get(), nullptr, rear[0].get(), rear[1].get()};
  for (size_t i = 0; i < models.size(); ++i) {
    if (!shown[i]) continue;
    Vec3 p;
    Quat q;
    shown[i]->getWorldPose(p, q);
    EXPECT_NEAR(glm::distance(models[i]->position(), p), 0, 1e-5f) << i;
    EXPECT_NEAR(std::abs(glm::dot(models[i]->rotation(), q)), 1, 1e-5f) << i;
  }
}

TEST_F(WheelSetTest, SteeringAimsBothFrontWheelsAtOneCentreOnTheRearAxle) {
  struct Case {
    float inner;
    bool withRear;
  };
  for (Case c : {Case{30, true}, Case{-30, true}, Case{0, true}, Case{30, false}}) {
    drive::steerWheels(front, c.withRear ? drive::WheelList(rear) : drive::WheelList(), c.inner);
    // Turning right, the right wheel (x = +1) is the inner one.
    WheelCollider* inner = c.inner >= 0 ? front[1].get() : front[0].get();
    WheelCollider* outer = c.inner >= 0 ? front[0].get() : front[1].get();
    EXPECT_NEAR(inner->steerAngle(), c.inner, 1e-3f) << c.inner;
    if (!c.withRear || c.inner == 0) {
      EXPECT_EQ(outer->steerAngle(), c.inner) << "no wheelbase, no geometry: " << c.inner;
      continue;
    }
    // Both wheels' axes meet on the rear axle line: 4 / tan(inner) + 1 beyond
    // the centre line, so the outer wheel at 2 m further out turns less.
    float centre = 4 / std::tan(glm::radians(std::abs(c.inner))) + 1;
    float want = glm::degrees(std::atan2(4.0f, centre + 1));
    EXPECT_NEAR(std::abs(outer->steerAngle()), want, 1e-3f) << c.inner;
    EXPECT_LT(std::abs(outer->steerAngle()), std::abs(c.inner));
    EXPECT_EQ(outer->steerAngle() > 0, c.inner > 0);
  }
  for (auto& w : rear) EXPECT_EQ(w->steerAngle(), 0) << "the rear wheels only measure";
}

}  // namespace
}  // namespace mp::test
