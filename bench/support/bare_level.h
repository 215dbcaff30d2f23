#pragma once
// The baseline of the level physics benchmarks: a running level's colliders
// rebuilt directly in Bullet and stepped bare, its player vehicle's wheels as
// rays with a spring, drive on some wheels and side grip. The bus and truck
// benchmarks walk their scenes into it; the stepping is one piece for both.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace mp::bench {

/// The ray wheels of the vehicle a bare level drives.
struct BareWheels {
  float rayLength = 0.8f;  ///< metres from a wheel's top down to full droop
  float spring = 0;        ///< newtons per metre of compression
  float drive = 0;         ///< newtons on each driven wheel
  size_t driveFrom = 0, driveTo = 0;  ///< driven wheels: [driveFrom, driveTo)
  float grip = 0;          ///< side grip, shared by all wheels
};

class BareLevel {
 public:
  static constexpr float kStep = 0.02f;

  explicit BareLevel(BareWheels wheels) : wheelSetup_(wheels) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.setForceUpdateAllAabbs(false);
  }
  ~BareLevel() {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }
  BareLevel(const BareLevel&) = delete;
  BareLevel& operator=(const BareLevel&) = delete;

  /// The vehicle the wheels drive, and its wheels' tops in its own space.
  void setVehicle(btRigidBody* body, std::vector<Vec3> wheelTops) {
    vehicle_ = body;
    wheels_ = std::move(wheelTops);
  }

  void step() {
    if (btRigidBody* v = vehicle_) {
      // The wheels as the engine has them: a ray each, spring and damper, drive on the rear ones, side grip.
      const BareWheels& w = wheelSetup_;
      btTransform t = v->getWorldTransform();
      btVector3 down = t.getBasis() * btVector3(0, -1, 0), fwd = t.getBasis() * btVector3(0, 0, 1),
                side = t.getBasis() * btVector3(1, 0, 0);
      for (size_t i = 0; i < wheels_.size(); ++i) {
        btVector3 top = t * btVector3(wheels_[i].x, wheels_[i].y, wheels_[i].z);
        btVector3 to = top + down * w.rayLength;
        btCollisionWorld::ClosestRayResultCallback ray(top, to);
        ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world_.rayTest(top, to, ray);
        if (!ray.hasHit() || ray.m_collisionObject == v) continue;
        float compression = w.rayLength * (1 - ray.m_closestHitFraction);
        btVector3 rel = ray.m_hitPointWorld - v->getCenterOfMassPosition();
        float vLat = v->getVelocityInLocalPoint(rel).dot(side);
        v->applyForce(-down * (w.spring * compression), top - v->getCenterOfMassPosition());
        bool driven = i >= w.driveFrom && i < w.driveTo;
        v->applyForce(fwd * (driven ? w.drive : 0.0f) - side * (vLat / kStep * w.grip / float(wheels_.size())), rel);
      }
    }
    world_.stepSimulation(kStep, 0, kStep);
    // A shorter rest before sleep, as the engine gives a body that asks for one.
    for (auto& [body, ahead] : shortRests_) {
      float rested = body->getDeactivationTime();
      if (rested > 0 && rested < ahead) body->setDeactivationTime(rested + ahead);
    }
  }

  /// Gives a bare body what the engine's body has of rest and grip: its
  /// friction, its sleep delay, and asleep if the engine's body is asleep now.
  void restLike(btRigidBody* body, const Rigidbody& rb) {
    body->setFriction(rb.friction());
    float ahead = gDeactivationTime - std::min(rb.sleepDelay(), Rigidbody::kLongestSleepDelay);
    if (ahead > 0) shortRests_.push_back({body, ahead});
    if (rb.isSleeping()) body->setActivationState(ISLAND_SLEEPING);
  }

  btTransform pose(SceneObject& o, Vec3 center) {
    Vec3 p = o.transformPoint(center);
    Quat q = o.rotation();
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
  }
  btBoxShape* boxShape(BoxCollider* b, SceneObject& o) {
    Vec3 h = b->size() * o.lossyScale() * 0.5f;
    shapes_.push_back(std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z)));
    return static_cast<btBoxShape*>(shapes_.back().get());
  }
  btSphereShape* sphereShape(SphereCollider* s, SceneObject& o) {
    Vec3 sc = o.lossyScale();
    shapes_.push_back(std::make_unique<btSphereShape>(s->radius() * std::max({sc.x, sc.y, sc.z})));
    return static_cast<btSphereShape*>(shapes_.back().get());
  }
  /// Keeps a compound (or any shape) built by the caller alive with the world.
  template <class Shape>
  Shape* own(std::unique_ptr<Shape> shape) {
    Shape* raw = shape.get();
    shapes_.push_back(std::move(shape));
    return raw;
  }
  void fixed(btCollisionShape* shape, SceneObject& o, Vec3 center, bool trigger) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(shape);
    obj->setWorldTransform(pose(o, center));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    world_.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    obj->forceActivationState(trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    objects_.push_back(std::move(obj));
  }
  btRigidBody* dynamicBody(btCollisionShape* shape, SceneObject& o, float mass, bool gravity = true) {
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose(o, Vec3(0));
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    bodies_.back()->setSleepingThresholds(0.05f, 0.05f);
    world_.addRigidBody(bodies_.back().get());
    if (!gravity) bodies_.back()->setGravity(btVector3(0, 0, 0));
    return bodies_.back().get();
  }
  /// A height field of nx by nz samples, `cell` metres apart, its corner at (cornerX, cornerZ).
  void heightField(std::vector<float> heights, int nx, int nz, float cell, float cornerX, float cornerZ) {
    heights_.push_back(std::move(heights));
    const std::vector<float>& h = heights_.back();
    float top = *std::max_element(h.begin(), h.end());
    auto field = std::make_unique<btHeightfieldTerrainShape>(nx, nz, h.data(), 1.0f, 0.0f, top, 1, PHY_FLOAT, false);
    field->setLocalScaling(btVector3(cell, 1, cell));
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(field.get());
    // Bullet centres a height field on its bounds.
    float half = cell * float(nx - 1) * 0.5f;
    obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(cornerX + half, top * 0.5f, cornerZ + half)));
    obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    world_.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    shapes_.push_back(std::move(field));
    objects_.push_back(std::move(obj));
  }

 private:
  BareWheels wheelSetup_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<std::vector<float>> heights_;  // moved, never copied: the fields keep pointing at their samples
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  btRigidBody* vehicle_ = nullptr;
  std::vector<Vec3> wheels_;
  std::vector<std::pair<btRigidBody*, float>> shortRests_;  ///< bodies and the seconds their rest is moved ahead
};

}  // namespace mp::bench
