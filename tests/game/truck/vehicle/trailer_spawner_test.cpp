// Trailer wheels and torque, the spawner's choice of truck, per-layer culling.

#include "engine/physics/configurable_joint.h"
#include "engine/render/camera.h"
#include "game/truck/vehicle/trailer.h"
#include "game/truck/vehicle/vehicle_spawner.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

// The kinematic trailer stays level although only its front half has ground beneath it, so one
// wheel is grounded and the other is not throughout. SetUp fills the component's fields before it
// runs three frames, so the tests can read the body's settings and the wheel poses straight away.
class TrailerTest : public TruckWorld {
 protected:
  Trailer* trailer = nullptr;
  WheelCollider *front = nullptr, *back = nullptr;
  SceneObject *frontModel = nullptr, *backModel = nullptr;

  void SetUp() override {
    // Ground under the front half only: the front wheel touches it, the back wheel hangs over the edge.
    SceneObject* g = engine.createObject("Ground");
    // With a height of 1 and a length of 10, the box has its top at y 0 and spans z 0 to 10. The
    // wheel centres sit at 0.9 - 0.4 = 0.5, one radius above that top; z 2.8 is over the box, z
    // -2.8 past its edge.
    g->setPosition({0, -0.5f, 5});
    g->addComponent<BoxCollider>()->setSize({20, 1, 10});
    SceneObject* t = engine.createObject("Trailer");
    t->setPosition({0, 0.9f, 0});
    t->addComponent<BoxCollider>()->setSize({2, 0.4f, 6});
    auto* body = t->addComponent<Rigidbody>();
    body->setMass(800);
    body->setKinematic(true);
    auto wheel = [&](const char* name, Vec3 at, WheelCollider*& wc, SceneObject*& model) {
      SceneObject* w = engine.createObject(name, t);
      w->setLocalPosition(at);
      wc = w->addComponent<WheelCollider>();
      wc->setRadius(0.5f);
      // The model gets no parent, so it does not ride along with the trailer: it reaches its wheel
      // only by being posed there.
      model = engine.createObject(std::string(name) + " model");
    };
    wheel("Front", {0, -0.4f, 2.8f}, front, frontModel);
    wheel("Back", {0, -0.4f, -2.8f}, back, backModel);
    trailer = t->addComponent<Trailer>();
    trailer->Wheel_Colliders = {front, back};
    trailer->Wheel_Transforms = {frontModel, backModel};
    trailer->centerOfMass = {0, -0.2f, 0.5f};
    frames(3);
  }
};

TEST_F(TrailerTest, AHitchedTrailerRollsItsGroundedWheelsOnly) {
  ASSERT_TRUE(front->isGrounded());
  ASSERT_FALSE(back->isGrounded());
  EXPECT_EQ(front->motorTorque(), 0) << "unhitched: no torque";
  EXPECT_TRUE(trailer->rigid->interpolate());
  EXPECT_EQ(trailer->rigid->centerOfMass(), Vec3(0, -0.2f, 0.5f));
  trailer->SetActive(true);
  frames(2);
  EXPECT_FLOAT_EQ(front->motorTorque(), 0.5f);
  EXPECT_FLOAT_EQ(back->motorTorque(), 0);
  trailer->SetActive(false);
  // Cleared by hand, so that a 0 two frames later means the unhitched trailer has not written its
  // 0.5 again.
  front->setMotorTorque(0);
  frames(2);
  EXPECT_EQ(front->motorTorque(), 0);
}

TEST_F(TrailerTest, WheelModelsFollowThePhysicsWheelsHitchedOrNot) {
  Vec3 p;
  Quat q;
  back->getWorldPose(p, q);
  EXPECT_NEAR(glm::distance(backModel->position(), p), 0, 1e-4f);
  front->getWorldPose(p, q);
  EXPECT_NEAR(glm::distance(frontModel->position(), p), 0, 1e-4f);
}

TEST_F(TrailerTest, SetActiveSwitchesCollisionWithTheTowingBody) {
  // The joint is added after SetUp's frames, so SetActive has to reach one that did not exist when
  // the trailer first ran.
  auto* joint = trailer->object().addComponent<ConfigurableJoint>();
  trailer->SetActive(true);
  EXPECT_TRUE(joint->enableCollision());
  trailer->SetActive(false);
  EXPECT_FALSE(joint->enableCollision());
}

class SpawnerTest : public TruckWorld {
 protected:
  /// Two templates, "Truck A" and "Truck B", and a spawner over them (not yet awake).
  VehicleSpawner* spawner(SceneObject*& point) {
    std::vector<TemplateRef> list;
    for (const char* name : {"Truck A", "Truck B"}) {
      SceneObject* tpl = engine.createDetached(name, nullptr, true);
      tpl->setTag("Player");
      list.push_back(TemplateRef{name, tpl});
    }
    point = engine.createObject("Spawn");
    point->setWorldPose({5, 1, 7}, eulerDegrees({0, 90, 0}));
    // The holder stays detached while its fields are filled. Attaching it is what makes it spawn,
    // and the test reads the result with no frame in between.
    SceneObject* holder = engine.createDetached("Spawner", nullptr, false);
    auto* s = holder->addComponent<VehicleSpawner>();
    s->vehicles = list;
    s->spawnPoint = point;
    return s;
  }
};

TEST_F(SpawnerTest, TheStoredTruckIsPlacedAtTheSpawnPointAndAbsentOrStaleIdsGiveTheFirst) {
  struct Case {
    const char* what;
    int stored;  ///< -1: key absent
    const char* spawned;
  };
  // Ids count from 0, so 1 is the second of the two trucks; 7 and -5 lie outside 0..1 and fall
  // back to the first.
  const Case cases[] = {{"TruckID absent", -1, "Truck A"},
                        {"TruckID 1", 1, "Truck B"},
                        {"an id beyond the list", 7, "Truck A"},
                        {"a negative id", -5, "Truck A"}};
  for (const Case& k : cases) {
    Prefs::deleteAll();
    // Since -1 marks the absent key here, the negative case has to store another value, -5.
    if (k.stored != -1) Prefs::setInt("TruckID", k.stored);
    SceneObject* point = nullptr;
    VehicleSpawner* s = spawner(point);
    engine.attachToScene(&s->object());
    ASSERT_TRUE(s->spawned) << k.what;
    EXPECT_EQ(s->spawned->name(), k.spawned) << k.what;
    EXPECT_EQ(s->spawned->position(), point->position()) << k.what;
    EXPECT_TRUE(s->spawned->compareTag("Player"));
    engine.destroy(s->spawned.get());
    frames(1);
  }
}

class CullingTest : public TruckWorld {};

TEST_F(CullingTest, EqualLayerIdsLetTheLastDistanceWin) {
  SceneObject* o = engine.createObject("Main Camera");
  auto* cam = o->addComponent<Camera>();
  auto* c = o->addComponent<CameraCulling>();
  c->LayerID1 = c->LayerID2 = c->LayerID3 = c->LayerID4 = 9;
  // The last distance, 120, is neither the smallest (100) nor the largest (250), so a rule that
  // kept either extreme would fail.
  c->LayerDistance1 = 100;
  c->LayerDistance2 = 200;
  c->LayerDistance3 = 250;
  c->LayerDistance4 = 120;
  c->defaultDistance = 800;
  frames(1);
  ASSERT_EQ(c->LayerIndex.size(), 32u);
  EXPECT_EQ(cam->farClipPlane, 800);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(cam->layerCullDistances[size_t(i)], i == 9 ? 120 : 800) << i;
}

TEST_F(CullingTest, ALayerIdOutsideTheLayersIsSkipped) {
  SceneObject* o = engine.createObject("Main Camera");
  auto* cam = o->addComponent<Camera>();
  auto* c = o->addComponent<CameraCulling>();
  // Both 40 and -1 lie outside layers 0..31. No distance is set in this test, so the 300 and 1000
  // expected below are the component's own defaults.
  c->LayerID1 = 40;
  c->LayerID2 = -1;
  c->LayerID3 = 3;
  c->LayerID4 = 3;
  frames(1);
  EXPECT_EQ(cam->layerCullDistances[3], 300);
  EXPECT_EQ(cam->layerCullDistances[0], 1000);
}

}  // namespace
}  // namespace game::test
