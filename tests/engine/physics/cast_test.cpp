#include <cmath>

#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/terrain_collider.h"
#include "vehicle_fixture.h"

namespace mp::test {
namespace {

using CastTest = VehicleFixture;

// Rays and sphere casts straight down onto large shapes, far from their centre,
// must find the surface where it is, to float precision of the coordinates.
TEST_F(CastTest, CastsAreExactOnLargeShapesFarFromTheirCentre) {
  enum class Kind { Box, TiltedBox, Sphere, Capsule };
  struct Case {
    Kind kind;
    float size;    // box side, sphere or capsule radius, metres
    float offset;  // horizontal distance of the cast from the centre, share of the half size
  };
  const Case cases[] = {
      {Kind::Box, 10, 0.9f},        {Kind::Box, 800, 0.9f},     {Kind::Box, 2000, 0.6f},
      {Kind::Box, 6000, 0.5f},      {Kind::Box, 10000, 0.97f},  {Kind::TiltedBox, 6000, 0.8f},
      {Kind::Sphere, 50, 0.7f},     {Kind::Sphere, 3000, 0.3f}, {Kind::Capsule, 20, 0.5f},
      {Kind::Capsule, 2000, 0.4f},
  };
  const float sphereRadius = 0.4f;
  for (const Case& c : cases) {
    SceneObject* o = engine.createObject("shape");
    Vec3 centre{123.0f, -7.0f, -55.0f};
    float half = c.size * 0.5f;
    float x = c.offset * half;
    float top = 0;  // surface height above the centre under the cast
    Vec3 normal = kUp;
    switch (c.kind) {
      case Kind::Box:
        o->addComponent<BoxCollider>()->setSize({c.size, 1, c.size});
        top = 0.5f;
        break;
      case Kind::TiltedBox: {
        // Tilted 3 degrees about Z: the top face rises towards +X.
        float a = glm::radians(3.0f);
        o->setRotation(glm::angleAxis(a, kForward));
        o->addComponent<BoxCollider>()->setSize({c.size, 1, c.size});
        top = 0.5f / std::cos(a) + x * std::tan(a);
        normal = glm::angleAxis(a, kForward) * kUp;
        break;
      }
      case Kind::Sphere:
        o->addComponent<SphereCollider>()->setRadius(c.size);
        x = c.offset * c.size;
        top = std::sqrt(c.size * c.size - x * x);
        normal = glm::normalize(Vec3(x, top, 0));
        break;
      case Kind::Capsule: {
        auto* cap = o->addComponent<CapsuleCollider>();
        cap->setRadius(c.size);
        cap->setHeight(c.size * 6);
        cap->setDirection(2);
        x = c.offset * c.size;
        top = std::sqrt(c.size * c.size - x * x);
        normal = glm::normalize(Vec3(x, top, 0));
        break;
      }
    }
    o->setPosition(centre);
    Vec3 from = centre + Vec3(x, top + 2.0f, c.kind == Kind::Box ? -0.8f * half : 0.0f);
    RaycastHit hit;
    ASSERT_TRUE(world.raycast(from, -kUp, 5, PhysicsWorld::kAllLayers, hit)) << c.size;
    float tolerance = 2e-3f;  // float spacing at 5 km is 0.5 mm
    EXPECT_NEAR(hit.distance, 2.0f, tolerance) << "ray, size " << c.size;
    EXPECT_NEAR(hit.point.y, from.y - 2.0f, tolerance) << "ray, size " << c.size;
    EXPECT_GT(glm::dot(hit.normal, normal), 0.99999f) << "ray, size " << c.size;
    // A sphere touches first where the surface normal points at its centre.
    ASSERT_TRUE(world.sphereCast(from, sphereRadius, -kUp, 5, PhysicsWorld::kAllLayers, hit)) << c.size;
    float expected = 2.0f - sphereRadius / normal.y;
    if (c.kind == Kind::Sphere || c.kind == Kind::Capsule) {
      float r = c.size + sphereRadius;
      expected = top + 2.0f - std::sqrt(r * r - x * x);
    }
    EXPECT_NEAR(hit.distance, expected, tolerance) << "sphere, size " << c.size;
    EXPECT_GT(glm::dot(hit.normal, normal), 0.9999f) << "sphere, size " << c.size;
    // Starting inside a shape finds nothing of it.
    EXPECT_FALSE(world.raycast(centre + Vec3(x * 0.5f, 0, 0), -kUp, 0.2f, PhysicsWorld::kAllLayers, hit)) << c.size;
    engine.destroy(o);
    steps(1);
  }
}

// Terrain and meshes go through Bullet's triangle casts: exact enough on
// large triangles far from the origin too.
TEST_F(CastTest, CastsOnLargeTerrainAndMeshTriangles) {
  struct Case {
    bool terrain;
    float size;  // metres across
    float at;    // share of the half size from the centre
  };
  const Case cases[] = {{true, 100, 0.9f}, {true, 4000, 0.8f}, {true, 10000, 0.95f},
                        {false, 100, 0.9f}, {false, 4000, 0.8f}, {false, 10000, 0.95f}};
  for (const Case& c : cases) {
    SceneObject* o = engine.createObject("ground");
    float half = c.size / 2;
    if (c.terrain) {
      // Two cells each way, flat at 1.5 m.
      o->setPosition({-half, 0, -half});
      auto* t = o->addComponent<TerrainCollider>();
      t->setCellSize(half);
      t->setHeights(3, 3, std::vector<float>(9, 1.5f));
    } else {
      o->addComponent<MeshCollider>()->setMesh({{-half, 1.5f, -half}, {half, 1.5f, -half}, {half, 1.5f, half}, {-half, 1.5f, half}},
                                               {0, 2, 1, 0, 3, 2});
    }
    steps(1);
    for (Vec3 dir : {Vec3(1, 0, 1), Vec3(-1, 0, 0.3f), Vec3(0.2f, 0, -1)}) {
      Vec3 from = glm::normalize(dir) * (c.at * half) + Vec3(0, 2.2f, 0);
      RaycastHit hit;
      ASSERT_TRUE(world.raycast(from, -kUp, 2, PhysicsWorld::kAllLayers, hit)) << c.size << (c.terrain ? " terrain" : " mesh");
      EXPECT_NEAR(hit.distance, 0.7f, 2e-3f) << c.size << (c.terrain ? " terrain" : " mesh");
      ASSERT_TRUE(world.sphereCast(from, 0.3f, -kUp, 2, PhysicsWorld::kAllLayers, hit)) << c.size;
      EXPECT_NEAR(hit.distance, 0.4f, 5e-3f) << c.size << (c.terrain ? " terrain" : " mesh");
    }
    engine.destroy(o);
    steps(1);
  }
}

// A level's ground is one large box: wheels must stay on it anywhere, parked
// and driving, with a steady load.
TEST_F(CastTest, WheelsStayGroundedAcrossLargeBoxesFarFromTheirCentre) {
  struct Case {
    float size;      // side of the ground box, metres
    float distance;  // of the vehicle from the box's centre, metres
  };
  const Case cases[] = {{10, 2}, {800, 350}, {2000, 600}, {2000, 990}, {6000, 100}, {6000, 2900}, {10000, 4800}};
  for (const Case& c : cases) {
    SceneObject* g = staticBox("ground", {0, -0.5f, 0}, {c.size, 1, c.size});
    // Driving diagonally across, so both coordinates are far from the centre.
    float d = c.distance / std::sqrt(2.0f);
    TestVehicle car = makeVehicle({d, 1.0f, -d}, glm::angleAxis(glm::radians(45.0f), kUp));
    steps(100);
    int misses = 0;
    float minLoad = 1e9f, maxLoad = 0;
    bool driving = c.size > 20;
    if (driving) car.motor(400);
    for (int i = 0; i < 250; ++i) {
      steps(1);
      WheelHit hit;
      for (auto* w : car.wheels) {
        if (!w->getGroundHit(hit)) {
          ++misses;
          continue;
        }
        if (i > 50) {
          minLoad = std::min(minLoad, hit.force);
          maxLoad = std::max(maxLoad, hit.force);
        }
      }
    }
    EXPECT_EQ(misses, 0) << "box " << c.size << " at " << c.distance;
    // Static share is 3.7 kN a wheel; driving shifts a little to the rear.
    EXPECT_GT(minLoad, 2000) << "box " << c.size << " at " << c.distance;
    EXPECT_LT(maxLoad, 6000) << "box " << c.size << " at " << c.distance;
    if (driving) {
      EXPECT_GT(car.speed(), 5.0f) << "box " << c.size;
    }
    engine.destroy(&car.body->object());
    engine.destroy(g);
    steps(1);
  }
}

}  // namespace
}  // namespace mp::test
