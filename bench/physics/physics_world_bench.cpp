// One wheeled vehicle driving in a circle, 50 static boxes, 20 dynamic boxes
// falling onto them and 20 triggers, for 250 steps from a fresh scene: once
// through the engine (frames, pose sync, wheels, trigger and collision
// callbacks to behaviours) and once as the same world built directly in Bullet
// and stepped bare (the wheels as four rays and two forces each). Both run
// interleaved in one loop; the "ratio" counter is engine / bare.

#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace {

using Clock = std::chrono::steady_clock;
using mp::Vec3;

constexpr int kSteps = 250;
constexpr int kStatics = 50, kDynamics = 20, kTriggers = 20;
constexpr float kDt = 0.02f;
const std::array<Vec3, 4> kWheelCorners{{{-0.85f, -0.3f, 1.4f}, {0.85f, -0.3f, 1.4f}, {-0.85f, -0.3f, -1.4f}, {0.85f, -0.3f, -1.4f}}};

// The shared layout: statics in a ring of pillars, dynamics above them, triggers on the vehicle's circle.
Vec3 staticPos(int i) { return {float(i % 10) * 4 - 18, 0.5f, float(i / 10) * 4 + 30}; }
Vec3 dynamicPos(int i) { return {float(i % 10) * 4 - 18, 3.0f + float(i / 10) * 2, float(i / 10) * 8 + 30}; }
Vec3 triggerPos(int i) {
  float a = float(i) / kTriggers * 6.2831853f;
  return {12 * std::cos(a) - 12, 1, 12 * std::sin(a)};
}

/// Counts callbacks, so dispatch does real work.
struct Counter : mp::Behaviour {
  long calls = 0;
  void onTriggerEnter(mp::Collider&) override { ++calls; }
  void onTriggerStay(mp::Collider&) override { ++calls; }
  void onTriggerExit(mp::Collider&) override { ++calls; }
  void onCollisionEnter(const mp::Collision&) override { ++calls; }
};

class EngineScene {
 public:
  EngineScene() {
    engine_.addSystem(&world_);
    box("ground", {0, -0.5f, 0}, {400, 1, 400}, false, false);
    for (int i = 0; i < kStatics; ++i) box("pillar", staticPos(i), {2, 1, 2}, false, false);
    for (int i = 0; i < kDynamics; ++i) box("crate", dynamicPos(i), {1, 1, 1}, true, false);
    for (int i = 0; i < kTriggers; ++i) box("gate", triggerPos(i), {3, 2, 3}, false, true);
    mp::SceneObject* car = engine_.createObject("car");
    car->setPosition({0, 0.9f, 0});
    car->addComponent<mp::BoxCollider>()->setSize({1.8f, 0.6f, 4});
    auto* rb = car->addComponent<mp::Rigidbody>();
    rb->setMass(1500);
    car->addComponent<Counter>();
    for (size_t i = 0; i < 4; ++i) {
      mp::SceneObject* w = engine_.createObject("wheel", car);
      w->setLocalPosition(kWheelCorners[i]);
      auto* wc = w->addComponent<mp::WheelCollider>();
      wc->setRadius(0.4f);
      wc->setSuspensionDistance(0.3f);
      if (i >= 2) wc->setMotorTorque(400);
      else wc->setSteerAngle(-15);
    }
  }
  void step() { engine_.frame(kDt); }
  long steps() const { return world_.stepCount(); }

 private:
  void box(const char* name, Vec3 p, Vec3 size, bool dynamic, bool trigger) {
    mp::SceneObject* o = engine_.createObject(name);
    o->setPosition(p);
    auto* c = o->addComponent<mp::BoxCollider>();
    c->setSize(size);
    c->setTrigger(trigger);
    if (dynamic) o->addComponent<mp::Rigidbody>()->setMass(20);
    if (trigger || dynamic) o->addComponent<Counter>();
  }

  mp::PhysicsWorld world_;  // outlives the engine's objects
  mp::Engine engine_;
};

/// The same world with nothing of ours in between.
class BareScene {
 public:
  BareScene() {
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.setForceUpdateAllAabbs(false);
    fixed(box({200, 0.5f, 200}), {0, -0.5f, 0}, false);
    for (int i = 0; i < kStatics; ++i) fixed(box({1, 0.5f, 1}), staticPos(i), false);
    for (int i = 0; i < kTriggers; ++i) fixed(box({1.5f, 1, 1.5f}), triggerPos(i), true);
    for (int i = 0; i < kDynamics; ++i) body(box({0.5f, 0.5f, 0.5f}), dynamicPos(i), 20);
    car_ = body(box({0.9f, 0.3f, 2}), {0, 0.9f, 0}, 1500);
  }
  ~BareScene() {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }

  void step() {
    // Four suspension rays and their spring, drive and side forces.
    btTransform t = car_->getWorldTransform();
    for (size_t i = 0; i < 4; ++i) {
      btVector3 top = t * btVector3(kWheelCorners[i].x, kWheelCorners[i].y, kWheelCorners[i].z);
      btVector3 down = t.getBasis() * btVector3(0, -1, 0);
      btVector3 to = top + down * 0.7f;
      btCollisionWorld::ClosestRayResultCallback ray(top, to);
      ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
      world_.rayTest(top, to, ray);
      if (!ray.hasHit() || ray.m_collisionObject == car_) continue;
      float compression = 0.7f * (1 - ray.m_closestHitFraction);
      btVector3 rel = ray.m_hitPointWorld - car_->getCenterOfMassPosition();
      btVector3 side = t.getBasis() * btVector3(1, 0, 0);
      float vLat = car_->getVelocityInLocalPoint(rel).dot(side);
      car_->applyForce(-down * (35000 * compression), top - car_->getCenterOfMassPosition());
      btVector3 fwd = t.getBasis() * btVector3(0, 0, 1);
      car_->applyForce(fwd * (i >= 2 ? 1000.0f : 0.0f) - side * (vLat / kDt * 375 / 4), rel);
    }
    world_.stepSimulation(kDt, 0, kDt);
  }

 private:
  btBoxShape* box(btVector3 half) {
    shapes_.push_back(std::make_unique<btBoxShape>(half));
    return shapes_.back().get();
  }
  void fixed(btBoxShape* shape, Vec3 p, bool trigger) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    world_.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    o->forceActivationState(trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    objects_.push_back(std::move(o));
  }
  btRigidBody* body(btBoxShape* shape, Vec3 p, float mass) {
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    bodies_.back()->setSleepingThresholds(0.05f, 0.05f);
    world_.addRigidBody(bodies_.back().get());
    return bodies_.back().get();
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<std::unique_ptr<btBoxShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  btRigidBody* car_ = nullptr;
};

void BM_SceneStepsThroughEngineVsBareBullet(benchmark::State& state) {
  mp::registerPhysicsTypes();
  Clock::duration engineTime{}, bareTime{};
  int n = 0;
  for (auto _ : state) {
    // Alternate which goes first, so neither profits from the other's warm caches.
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (n % 2 == 0)) {
        EngineScene scene;
        auto start = Clock::now();
        for (int i = 0; i < kSteps; ++i) scene.step();
        engineTime += Clock::now() - start;
        if (scene.steps() != kSteps) state.SkipWithError("the engine did not run one step per frame");
      } else {
        BareScene scene;
        auto start = Clock::now();
        for (int i = 0; i < kSteps; ++i) scene.step();
        bareTime += Clock::now() - start;
      }
    }
    ++n;
  }
  double engineNs = std::chrono::duration<double, std::nano>(engineTime).count();
  double bareNs = std::chrono::duration<double, std::nano>(bareTime).count();
  double steps = double(state.iterations()) * kSteps;
  state.counters["engine_us_per_step"] = engineNs / steps / 1000.0;
  state.counters["bare_us_per_step"] = bareNs / steps / 1000.0;
  state.counters["ratio"] = engineNs / bareNs;
}
BENCHMARK(BM_SceneStepsThroughEngineVsBareBullet)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
