#include <cmath>

#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/terrain_collider.h"
#include "physics_fixture.h"

namespace mp::test {
namespace {

using ShapeTest = PhysicsFixture;

TEST_F(ShapeTest, StaticMeshHoldsABodyAndTerrainHasItsHeights) {
  // A 10 m square of two triangles at y = 1.
  SceneObject* floor = engine.createObject("floor");
  floor->addComponent<MeshCollider>()->setMesh({{-5, 1, -5}, {5, 1, -5}, {5, 1, 5}, {-5, 1, 5}}, {0, 2, 1, 0, 3, 2});
  // A 3 x 3 terrain 2 m per cell, its corner at (20, 0, 0), with heights that
  // differ along X and Z, so an offset, a swapped axis or a flipped row shows.
  const float heights[9] = {0.5f, 1.0f, 2.0f,  //
                            1.5f, 2.5f, 3.0f,  //
                            2.0f, 2.5f, 4.0f};
  SceneObject* hill = engine.createObject("hill");
  hill->setPosition({20, 0, 0});
  auto* t = hill->addComponent<TerrainCollider>();
  t->setCellSize(2);
  t->setHeights(3, 3, std::vector<float>(std::begin(heights), std::end(heights)));
  Rigidbody* onMesh = dynamicBox("a", {0, 4, 0});
  steps(150);
  EXPECT_NEAR(onMesh->object().position().y, 1.5f, 0.03f);
  auto inside = [](int i) { return 2.0f * i + (i == 0 ? 0.01f : i == 2 ? -0.01f : 0.0f); };  // off the edges
  for (int z = 0; z < 3; ++z)
    for (int x = 0; x < 3; ++x) {
      RaycastHit hit;
      ASSERT_TRUE(world.raycast({20 + inside(x), 10, inside(z)}, {0, -1, 0}, 20, PhysicsWorld::kAllLayers, hit));
      EXPECT_NEAR(hit.point.y, heights[3 * z + x], 0.02f) << "sample " << x << ", " << z;
    }
}

// Boxes on a height field: at rest on flat ground, on a gentle slope and across
// a ridge, whichever of box and ground entered the world first; never sunk in.
TEST_F(ShapeTest, BoxesRestOnTerrainFlatSlopedAndAcrossARidge) {
  struct Case {
    const char* name;
    float (*height)(float x, float z);  // exact on the triangles: planar, or bent along a grid line
    bool boxFirst;
    Vec3 start;
    Quat rotation;
    Vec3 size = Vec3(1.2f);
  };
  const Case cases[] = {
      {"flat", [](float, float) { return 0.0f; }, false, {0.3f, 1.5f, 0.2f}, Quat(1, 0, 0, 0)},
      {"flat, box first", [](float, float) { return 0.0f; }, true, {0.3f, 1.5f, 0.2f}, glm::angleAxis(0.4f, kUp)},
      {"slope", [](float x, float) { return 0.08f * x; }, false, {0.3f, 1.5f, 0.2f}, glm::angleAxis(0.7f, kUp)},
      {"ridge", [](float, float z) { return 1.0f - 0.08f * std::abs(z); }, true, {0.3f, 2.5f, 0.0f}, Quat(1, 0, 0, 0)},
      // A plank across the ridge: the ridge holds it in the middle of its underside.
      {"plank on a ridge", [](float, float z) { return 1.0f - 0.08f * std::abs(z); }, false, {0.3f, 2.0f, 0.1f},
       Quat(1, 0, 0, 0), {1.2f, 0.4f, 5.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rigidbody* box = nullptr;
    auto addBox = [&] {
      box = dynamicBox(std::string("crate ") + c.name, c.start, c.size, 60);
      box->object().setRotation(c.rotation);
    };
    if (c.boxFirst) addBox();
    // 5 x 5 samples 6 m apart around the origin.
    std::vector<float> heights;
    for (int z = 0; z < 5; ++z)
      for (int x = 0; x < 5; ++x) heights.push_back(c.height(-12.0f + 6 * x, -12.0f + 6 * z));
    SceneObject* ground = engine.createObject(std::string("ground ") + c.name);
    ground->setPosition({-12, 0, -12});
    auto* t = ground->addComponent<TerrainCollider>();
    t->setCellSize(6);
    t->setHeights(5, 5, heights);
    if (!c.boxFirst) addBox();

    steps(400);
    SceneObject& o = box->object();
    float deepest = 0;  // of points through the box: corners, and the middle of its faces over a ridge
    for (float x : {-0.5f, 0.0f, 0.5f})
      for (float y : {-0.5f, 0.0f, 0.5f})
        for (float z : {-0.5f, 0.0f, 0.5f}) {
          Vec3 p = o.transformPoint(Vec3(x, y, z) * c.size);
          deepest = std::max(deepest, c.height(p.x, p.z) - p.y);
        }
    EXPECT_LT(deepest, 0.02f) << "the box sank into the ground";
    EXPECT_LT(glm::length(Vec2(o.position().x - c.start.x, o.position().z - c.start.z)), 0.3f) << "it slid away";
    float below = c.height(o.position().x, o.position().z);
    EXPECT_GT(o.position().y - below, c.size.y / 2 - 0.05f) << "it rests on the ground, not in it";
    EXPECT_LT(o.position().y - below, c.size.y) << "it came down";
    EXPECT_TRUE(box->isSleeping()) << "and it settles";
    engine.destroy(&o);
    engine.destroy(ground);
    steps(1);
  }
}

TEST_F(ShapeTest, CapsuleStandsOnItsEnd) {
  ground();
  SceneObject* o = engine.createObject("pill");
  o->setPosition({0, 3, 0});
  auto* c = o->addComponent<CapsuleCollider>();
  c->setRadius(0.3f);
  c->setHeight(2);
  auto* rb = o->addComponent<Rigidbody>();
  steps(100);
  EXPECT_NEAR(rb->object().position().y, 1.0f, 0.03f);
}

TEST_F(ShapeTest, BadContentIsReportedWithWhereAndWhatAndLeftOut) {
  struct Case {
    const char* name;
    void (*build)(SceneObject&);
    const char* message;
  };
  const Case cases[] = {
      {"meshIndex", [](SceneObject& o) { o.addComponent<MeshCollider>()->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7}); },
       "indices/2 is 7, outside 0..2"},
      {"meshCount", [](SceneObject& o) { o.addComponent<MeshCollider>()->setMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1}); },
       "positive multiple of 3"},
      {"terrain", [](SceneObject& o) { o.addComponent<TerrainCollider>()->setHeights(3, 3, {1, 2}); },
       "heights has 2 values"},
      {"box", [](SceneObject& o) { o.addComponent<BoxCollider>()->setSize({1, 0, 1}); }, "must be above 0"},
      {"capsule", [](SceneObject& o) { o.addComponent<CapsuleCollider>()->setDirection(5); }, "direction 5"},
  };
  for (const Case& c : cases) {
    SceneObject* parent = engine.createObject("level");
    SceneObject* o = engine.createObject(c.name, parent);
    c.build(*o);
    testing::internal::CaptureStderr();
    steps(1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("\"level/") + c.name + "\""), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // Left out: a ray through it finds nothing, and later steps do not repeat the message.
    RaycastHit hit;
    EXPECT_FALSE(world.raycast({0.2f, 5, 0.2f}, {0, -1, 0}, 10, PhysicsWorld::kAllLayers, hit)) << c.name;
    testing::internal::CaptureStderr();
    steps(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    engine.destroy(parent);
  }
}

}  // namespace
}  // namespace mp::test
