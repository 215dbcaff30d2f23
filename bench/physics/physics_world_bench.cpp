// 1. One wheeled vehicle driving in a circle, 50 static boxes, 20 dynamic boxes
//    falling onto them and 20 triggers, for 250 steps from a fresh scene: once
//    through the engine (frames, pose sync, wheels, trigger and collision
//    callbacks to behaviours) and once as the same world built directly in
//    Bullet and stepped bare (the wheels as four rays that skip the car's own
//    body, steered front wheels, spring and side forces; the same damping and
//    sleep thresholds). Both run interleaved in one loop; "ratio" is engine / bare.
// 2. One wheel cast onto a 6 km ground box far from its centre: the engine's
//    closed-form cast against Bullet's convex-cast ray (what the wheels used)
//    and Bullet's default ray.
// 3. 1 and 20 heavy vehicles (the shipped bus's design, kits/vehicles: 4
//    wheels, anti-roll bars, ABS, slip curves) driving and steering on flat
//    ground and on a height field, against the same bodies in bare Bullet with
//    one plain raycast and spring per wheel. Single thread.

#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "kits/vehicles/designs.h"
#include "kits/vehicles/vehicle_builder.h"
#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/core/engine.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/terrain_collider.h"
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
// Engine frames and Bullet steps both use this length, so 250 steps cover 5 simulated seconds on
// either side. It also turns compression and slip into rates and forces below.
constexpr float kDt = 0.02f;
// Order matters: the front pair comes first, then the rear pair. Both scenes steer indices 0 and 1
// and drive indices 2 and 3 by position in this array.
const std::array<Vec3, 4> kWheelCorners{{{-0.85f, -0.3f, 1.4f}, {0.85f, -0.3f, 1.4f}, {-0.85f, -0.3f, -1.4f}, {0.85f, -0.3f, -1.4f}}};

// The shared layout: statics in a ring of pillars, dynamics above them, triggers on the vehicle's circle.
Vec3 staticPos(int i) { return {float(i % 10) * 4 - 18, 0.5f, float(i / 10) * 4 + 30}; }
// Uses the pillars' columns and every second one of their rows. Crate 10 lands at (-18, 5, 38),
// straight above pillar 20 at (-18, 0.5, 38), and falls 3.5 m before touching its top.
Vec3 dynamicPos(int i) { return {float(i % 10) * 4 - 18, 3.0f + float(i / 10) * 2, float(i / 10) * 8 + 30}; }
// Spaces the gates evenly on a circle of radius 12 around x = -12, which passes through the car's
// start. Gate 0 is at (0, 1, 0), gate 5 at about (-12, 1, 12).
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

// The engine side of the first comparison. The constructor builds the whole world, so the timed
// loop contains nothing but frames. Sizes, masses and positions must stay equal to those in
// BareScene, or the ratio compares different worlds.
class EngineScene {
 public:
  EngineScene() {
    engine_.addSystem(&world_);
    // The box is 1 m thick and centred at -0.5, which puts its top face at y = 0. All starting
    // heights rely on that.
    box("ground", {0, -0.5f, 0}, {400, 1, 400}, false, false);
    for (int i = 0; i < kStatics; ++i) box("pillar", staticPos(i), {2, 1, 2}, false, false);
    for (int i = 0; i < kDynamics; ++i) box("crate", dynamicPos(i), {1, 1, 1}, true, false);
    for (int i = 0; i < kTriggers; ++i) box("gate", triggerPos(i), {3, 2, 3}, false, true);
    mp::SceneObject* car = engine_.createObject("car");
    // The wheel objects then sit at 0.9 - 0.3 = 0.6. With 0.3 m of suspension and a 0.4 m radius
    // they reach down to -0.1, so each starts 0.1 m into its travel.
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
      // 400 N m at a 0.4 m radius is the 1000 N per rear wheel that BareScene applies directly. A
      // negative angle steers towards -x, where the gate circle has its centre.
      if (i >= 2) wc->setMotorTorque(400);
      else wc->setSteerAngle(-15);
    }
  }
  void step() { engine_.frame(kDt); }
  // Lets the benchmark check that 250 frames really gave 250 physics steps, without which the time
  // per step would be wrong.
  long steps() const { return world_.stepCount(); }

 private:
  // Takes full edge lengths, while BareScene's box() takes half extents: a pillar is {2, 1, 2}
  // here and {1, 0.5, 1} there. Without a Rigidbody the object is scenery that does not move.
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
  // Must stay declared after world_. Members are destroyed in reverse order, so the engine goes
  // first while the world still exists; EngineFleet depends on the same order.
  mp::Engine engine_;
};

/// Bullet's closest-hit ray that skips one body (the vehicle's own).
struct OthersRay final : btCollisionWorld::ClosestRayResultCallback {
  const btCollisionObject* self;
  OthersRay(const btVector3& a, const btVector3& b, const btCollisionObject* me) : ClosestRayResultCallback(a, b), self(me) {}
  // Bullet asks this for each candidate before testing its shape. The car's rays start at y =
  // -0.3, exactly on the underside of its own box, so without the pointer test the car itself
  // could be the closest hit. The base call keeps the group and mask filter working.
  bool needsCollision(btBroadphaseProxy* p) const override {
    return p->m_clientObject != self && ClosestRayResultCallback::needsCollision(p);
  }
};

/// The same world with nothing of ours in between.
class BareScene {
 public:
  BareScene() {
    // Set explicitly because Bullet's own default is -10.
    world_.setGravity(btVector3(0, -9.81f, 0));
    // Bullet then refreshes bounding boxes for active objects only. A sleeping static keeps the
    // box computed when it was added, so it must already have its final transform at that moment.
    world_.setForceUpdateAllAabbs(false);
    fixed(box({200, 0.5f, 200}), {0, -0.5f, 0}, false);
    for (int i = 0; i < kStatics; ++i) fixed(box({1, 0.5f, 1}), staticPos(i), false);
    for (int i = 0; i < kTriggers; ++i) fixed(box({1.5f, 1, 1.5f}), triggerPos(i), true);
    for (int i = 0; i < kDynamics; ++i) body(box({0.5f, 0.5f, 0.5f}), dynamicPos(i), 20);
    car_ = body(box({0.9f, 0.3f, 2}), {0, 0.9f, 0}, 1500);
  }
  // Everything is taken out of the world before the members go. The bodies and objects are
  // destroyed before world_, and the world's destructor still walks whatever is registered, so
  // leftovers would be dangling pointers.
  ~BareScene() {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }

  void step() {
    // Four suspension rays and their spring, drive and side forces; the front pair steered as the engine's.
    btTransform t = car_->getWorldTransform();
    for (size_t i = 0; i < 4; ++i) {
      // The body's transform has its origin at the centre of mass, here the middle of the box, so
      // the wheel corners can be used as local points unchanged.
      btVector3 top = t * btVector3(kWheelCorners[i].x, kWheelCorners[i].y, kWheelCorners[i].z);
      btVector3 down = t.getBasis() * btVector3(0, -1, 0);
      // 0.7 m is the engine car's 0.3 m of suspension plus its 0.4 m wheel radius: from the
      // suspension top to the tyre's lowest point at full extension.
      btVector3 to = top + down * 0.7f;
      OthersRay ray(top, to, car_);
      world_.rayTest(top, to, ray);
      ++rays;
      hits += ray.hasHit();
      if (!ray.hasHit()) continue;
      // The hit fraction runs from 0 at the top to 1 at full reach. At the start the ground lies
      // 0.6 m down, a fraction of 0.857, which gives 0.1 m of compression.
      float compression = 0.7f * (1 - ray.m_closestHitFraction);
      // applyForce and getVelocityInLocalPoint both expect an offset from the centre of mass in
      // world axes, not a world position.
      btVector3 rel = ray.m_hitPointWorld - car_->getCenterOfMassPosition();
      btQuaternion steer(btVector3(0, 1, 0), i < 2 ? btRadians(-15) : 0);  // as the engine's -15 degrees
      // The steering turn is applied first, in the car's own axes, and the car's orientation after
      // it. Swapping the factors would steer about the world's vertical instead of the car's.
      btMatrix3x3 wheel = t.getBasis() * btMatrix3x3(steer);
      btVector3 side = wheel * btVector3(1, 0, 0);
      btVector3 fwd = wheel * btVector3(0, 0, 1);
      float vLat = car_->getVelocityInLocalPoint(rel).dot(side);
      // Pushes along the car's up axis at the suspension top. The 0.1 m at the start gives 3500 N
      // per wheel, close to the 3679 N that is a quarter of the weight, so the car settles near
      // 0.105 m.
      car_->applyForce(-down * (35000 * compression), top - car_->getCenterOfMassPosition());
      // The side force opposes the slip. At 1 m/s it is 1 / 0.02 * 375 / 4 = 4687.5 N, an impulse
      // of 93.75 N s per step. Four wheels together remove about a quarter of a 1500 kg car's
      // sideways speed each step, so the slip fades without overshooting.
      car_->applyForce(fwd * (i >= 2 ? 1000.0f : 0.0f) - side * (vLat / kDt * 375 / 4), rel);
    }
    // Zero substeps switches off Bullet's time accumulator, so each call runs exactly one step of
    // kDt. The call also clears the applied forces, so they have to be added again before every
    // step.
    world_.stepSimulation(kDt, 0, kDt);
  }
  long rays = 0, hits = 0;

 private:
  btBoxShape* box(btVector3 half) {
    shapes_.push_back(std::make_unique<btBoxShape>(half));
    return shapes_.back().get();
  }
  // Sets shape and transform before adding the object, because its bounding box is computed on
  // adding.
  void fixed(btBoxShape* shape, Vec3 p, bool trigger) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Contacts with a gate are still detected, but they push nothing, so the car drives through.
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    // Static objects collide with every group except their own, which keeps pillars resting on the
    // ground from forming pairs with it.
    world_.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    // Bullet skips a pair when both objects are inactive. A sleeping pillar therefore costs
    // nothing under a crate that has come to rest, while a gate stays active and its overlaps are
    // processed every step.
    o->forceActivationState(trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    objects_.push_back(std::move(o));
  }
  btRigidBody* body(btBoxShape* shape, Vec3 p, float mass) {
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    // With no motion state, the start pose has to come from m_startWorldTransform, and step()
    // reads the pose straight from the body.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    bodies_.back()->setSleepingThresholds(0.05f, 0.05f);
    bodies_.back()->setDamping(0, mp::detail::dampingFromDrag(0.05f, kDt));  // the engine's default angular drag
    world_.addRigidBody(bodies_.back().get());
    return bodies_.back().get();
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  // Holds pointers to the four members above it, so it must be declared after them. The shapes
  // come before the bodies that use them for the same reason.
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<std::unique_ptr<btBoxShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  btRigidBody* car_ = nullptr;
};

void BM_SceneStepsThroughEngineVsBareBullet(benchmark::State& state) {
  mp::registerPhysicsTypes();
  Clock::duration engineTime{}, bareTime{};
  long bareRays = 0, bareHits = 0;
  int n = 0;
  for (auto _ : state) {
    // Alternate which goes first, so neither profits from the other's warm caches.
    for (int turn = 0; turn < 2; ++turn) {
      // Even iterations run the engine first, odd ones the bare scene. With n = 1, turn 0 takes
      // the else branch and turn 1 this one, so both sides run once per iteration.
      if ((turn == 0) == (n % 2 == 0)) {
        EngineScene scene;
        // The clock starts after the scene is built and stops before it is destroyed, so setup and
        // teardown stay out of the counters. Google Benchmark's own time per iteration does
        // include them, for both sides together.
        auto start = Clock::now();
        for (int i = 0; i < kSteps; ++i) scene.step();
        engineTime += Clock::now() - start;
        if (scene.steps() != kSteps) state.SkipWithError("the engine did not run one step per frame");
      } else {
        BareScene scene;
        auto start = Clock::now();
        for (int i = 0; i < kSteps; ++i) scene.step();
        bareTime += Clock::now() - start;
        bareRays += scene.rays;
        bareHits += scene.hits;
      }
    }
    ++n;
  }
  double engineNs = std::chrono::duration<double, std::nano>(engineTime).count();
  double bareNs = std::chrono::duration<double, std::nano>(bareTime).count();
  // Each iteration runs both sides once for kSteps, so one divisor serves both: 10 iterations mean
  // 2500 steps each.
  double steps = double(state.iterations()) * kSteps;
  state.counters["engine_us_per_step"] = engineNs / steps / 1000.0;
  state.counters["bare_us_per_step"] = bareNs / steps / 1000.0;
  state.counters["ratio"] = engineNs / bareNs;
  // Shows that the bare wheels really found something beneath them; a low share would mean cheap
  // steps without wheel forces. The lower bound of 1 avoids dividing by zero.
  state.counters["bare_ray_hit_share"] = double(bareHits) / double(std::max(bareRays, 1L));
  state.SetLabel("physics step of the demo scene through the engine vs the same bodies and wheels in bare Bullet; 1 thread");
}
BENCHMARK(BM_SceneStepsThroughEngineVsBareBullet)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// --- 2. one wheel cast -----------------------------------------------------------

void BM_WheelCastOnLargeGroundBox(benchmark::State& state) {
  mp::registerPhysicsTypes();
  mp::PhysicsWorld world;
  mp::Engine engine;
  engine.addSystem(&world);
  mp::SceneObject* g = engine.createObject("ground");
  g->setPosition({0, -0.5f, 0});
  g->addComponent<mp::BoxCollider>()->setSize({6000, 1, 6000});
  // Run once before the timed loop, so that the first frame's work is not counted in the casts.
  engine.frame(kDt);
  // The same box in bare Bullet for its two rays.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld bare(&dispatcher, &broadphase, &config);
  btBoxShape box(btVector3(3000, 0.5f, 3000));
  btCollisionObject ground;
  ground.setCollisionShape(&box);
  ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
  bare.addCollisionObject(&ground);
  // This world is never stepped, so the bounding boxes are brought up to date by hand. Once is
  // enough because the ground does not move.
  bare.updateAabbs();
  int kind = int(state.range(0));
  long hits = 0, n = 0;
  for (auto _ : state) {
    // 100 wheel positions spread over 2 km, 1 km from the centre.
    float x = 1000 + float(n % 100) * 20, z = -1000 + float(n % 37) * 50;
    // 100 and 37 share no factor, so the (x, z) pairs repeat only after 3700 casts. x runs from
    // 1000 to 2980 and z from -1000 to 800, all within the ground's 3000 m half width.
    ++n;
    // The segment is 0.7 m long, the same as the distance given to the engine's cast, and crosses
    // the ground's top at y = 0.
    btVector3 from(x, 0.6f, z), to(x, -0.1f, z);
    if (kind == 0) {
      mp::RaycastHit hit;
      hits += world.raycast({x, 0.6f, z}, {0, -1, 0}, 0.7f, mp::PhysicsWorld::kAllLayers, hit);
    } else {
      btCollisionWorld::ClosestRayResultCallback ray(from, to);
      // Kind 1 selects Bullet's GJK convex cast; kind 2 leaves the flags at their default.
      if (kind == 1) ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
      bare.rayTest(from, to, ray);
      hits += ray.hasHit();
    }
  }
  // The ground is destroyed before the world, whose destructor would otherwise touch it.
  bare.removeCollisionObject(&ground);
  // Every segment crosses the ground's top, so a cast that works gives a share of 1.
  state.counters["hit_share"] = double(hits) / double(std::max(n, 1L));
  state.SetLabel(kind == 0   ? "one wheel cast, engine closed-form cast; 1 thread"
                 : kind == 1 ? "one wheel cast, Bullet convex-cast ray (old wheels); 1 thread"
                             : "one wheel cast, Bullet default ray; 1 thread");
}
BENCHMARK(BM_WheelCastOnLargeGroundBox)->Arg(0)->Arg(1)->Arg(2);

// --- 3. heavy vehicles --------------------------------------------------------------

constexpr int kHeavySteps = 250;
constexpr int kGrid = 64;         ///< height-field samples per side
constexpr float kCell = 2.0f;     ///< metres
// Must stay above kPreload and kWheels. Constants in one source file are initialised from top to
// bottom, and both read this one.
const mp::vehicles::VehicleDesign kBus = mp::vehicles::busDesign().vehicle;
const std::vector<float> kPreload = [] {
  std::vector<float> p;
  for (size_t a = 0; a < kBus.axles.size(); ++a) p.push_back(kBus.preload(a));
  return p;
}();
const size_t kWheels = [] {
  size_t n = 0;
  for (const auto& a : kBus.axles) n += a.x.size();
  return n;
}();

// Fills the grid row by row along z, as z * kGrid + x, with heights within 0.15 m of zero. Both
// fleets call this, so they drive over the same bumps.
std::vector<float> bumpyHeights() {
  std::vector<float> h(size_t(kGrid) * kGrid);
  for (int z = 0; z < kGrid; ++z)
    for (int x = 0; x < kGrid; ++x) h[size_t(z) * kGrid + size_t(x)] = 0.15f * std::sin(0.7f * float(x)) * std::cos(0.5f * float(z));
  return h;
}
// Rows of five, 12 m apart across and 20 m apart along. Bus 0 starts at (-24, 0.4, -30) and bus 19
// at (24, 0.4, 30), well inside the height field's 63 m half width.
Vec3 busStart(int i) { return {float(i % 5) * 12 - 24, 0.4f, float(i / 5) * 20 - 30}; }

class EngineFleet {
 public:
  EngineFleet(int count, bool terrain) {
    engine_.addSystem(&world_);
    mp::SceneObject* g = engine_.createObject("ground");
    if (terrain) {
      // Moves the field back by half its width, 63 * 2 / 2 = 63 m, to centre it on the origin.
      // BareFleet needs no such shift because Bullet centres a height field itself.
      g->setPosition({-(kGrid - 1) * kCell / 2, 0, -(kGrid - 1) * kCell / 2});
      auto* t = g->addComponent<mp::TerrainCollider>();
      t->setCellSize(kCell);
      t->setHeights(kGrid, kGrid, bumpyHeights());
    } else {
      g->setPosition({0, -0.5f, 0});
      g->addComponent<mp::BoxCollider>()->setSize({200, 1, 200});
    }
    for (int i = 0; i < count; ++i) {
      buses_.push_back(mp::vehicles::buildVehicle(engine_, kBus, busStart(i)));
      buses_.back().motor(1500);
      buses_.back().steer(10);
    }
  }
  void step() { engine_.frame(kDt); }
  long steps() const { return world_.stepCount(); }

 private:
  mp::PhysicsWorld world_;
  mp::Engine engine_;
  std::vector<mp::vehicles::BuiltVehicle> buses_;
};

/// The same buses in bare Bullet: box body around the same centre of mass and
/// inertia, a ray per wheel that skips the body, spring + damper, drive and side force.
class BareFleet {
 public:
  BareFleet(int count, bool terrain) : heights_(bumpyHeights()) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.setForceUpdateAllAabbs(false);
    if (terrain) {
      auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
      auto hf = std::make_unique<btHeightfieldTerrainShape>(kGrid, kGrid, heights_.data(), *lo, *hi, 1, false);
      hf->setLocalScaling(btVector3(kCell, 1, kCell));
      groundShape_ = std::move(hf);
      // Bullet places the shape's origin midway between the lowest and highest sample. Raising it
      // by that midpoint puts each sample back at its real height, as in the engine's terrain.
      ground_.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, (*lo + *hi) / 2, 0)));
    } else {
      groundShape_ = std::make_unique<btBoxShape>(btVector3(100, 0.5f, 100));
      ground_.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    }
    ground_.setCollisionShape(groundShape_.get());
    ground_.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    world_.addCollisionObject(&ground_, btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    hull_ = std::make_unique<btBoxShape>(btVector3(kBus.bodySize.x / 2, kBus.bodySize.y / 2, kBus.bodySize.z / 2));
    // A Bullet body's origin is its centre of mass, so the hull is shifted by the difference to
    // keep it in place. All buses share this one compound.
    compound_.addChildShape(btTransform(btQuaternion::getIdentity(),
                                        mp::detail::toBt(kBus.bodyCenter - kBus.centerOfMass)), hull_.get());
    for (int i = 0; i < count; ++i) {
      btRigidBody::btRigidBodyConstructionInfo info(kBus.mass, nullptr, &compound_, mp::detail::toBt(kBus.inertia));
      // The start position refers to the object's origin, so the centre of mass is added to get
      // the body's. The wheel points in step() subtract it again.
      info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), mp::detail::toBt(busStart(i) + kBus.centerOfMass));
      auto b = std::make_unique<btRigidBody>(info);
      b->setSleepingThresholds(0.05f, 0.05f);
      b->setDamping(0, mp::detail::dampingFromDrag(0.05f, kDt));
      // Keeps every bus simulated for the whole run, even one that barely moves.
      b->setActivationState(DISABLE_DEACTIVATION);
      world_.addRigidBody(b.get());
      buses_.push_back({std::move(b), {}});
    }
  }
  ~BareFleet() {
    for (auto& b : buses_) world_.removeRigidBody(b.body.get());
    world_.removeCollisionObject(&ground_);
  }
  void step() {
    for (auto& bus : buses_) {
      btRigidBody& b = *bus.body;
      btTransform t = b.getWorldTransform();
      btVector3 com = b.getCenterOfMassPosition();
      btVector3 down = t.getBasis() * btVector3(0, -1, 0);
      size_t w = 0;
      for (size_t a = 0; a < kBus.axles.size(); ++a)
        for (float x : kBus.axles[a].x) {
          const auto& axle = kBus.axles[a];
          mp::Vec3 local = mp::Vec3(x, kBus.hardPointY, axle.z) - kBus.centerOfMass;
          btVector3 top = t * mp::detail::toBt(local);
          float reach = kBus.travel + kBus.tyre.radius;
          btVector3 to = top + down * reach;
          OthersRay ray(top, to, &b);
          world_.rayTest(top, to, ray);
          ++rays;
          hits += ray.hasHit();
          float c = ray.hasHit() ? reach * (1 - ray.m_closestHitFraction) : 0;
          // Positive while the spring is being compressed: from 0.10 to 0.11 m in one step is 0.5
          // m/s.
          float rate = (c - bus.compression[w]) / kDt;
          bus.compression[w] = c;
          // Advanced before the skip below, as is the stored compression. A wheel in the air thus
          // records 0 and the wheels after it keep their own slots.
          ++w;
          if (!ray.hasHit()) continue;
          // Preload, spring and damper add up, with separate damper rates for compression and
          // rebound. The floor at zero keeps a fast rebound from pulling the bus down to the
          // ground.
          float load = std::max(kPreload[a] + axle.spring * c + (rate > 0 ? axle.damper : axle.reboundDamper) * rate, 0.0f);
          btVector3 rel = ray.m_hitPointWorld - com;
          btQuaternion steer(btVector3(0, 1, 0), axle.steered ? btRadians(10) : 0);
          btMatrix3x3 basis = t.getBasis() * btMatrix3x3(steer);
          btVector3 side = basis * btVector3(1, 0, 0), fwd = basis * btVector3(0, 0, 1);
          float vLat = b.getVelocityInLocalPoint(rel).dot(side);
          // Asks for the force that would stop the sideways slip in one step, shared equally among
          // the wheels, then limits it to friction times load. A lightly loaded wheel therefore
          // slides instead of holding the bus.
          float fy = std::clamp(-vLat / kDt * kBus.mass / float(kWheels), -kBus.tyre.sidewaysFriction * load, kBus.tyre.sidewaysFriction * load);
          float fx = axle.driven ? 1500 / kBus.tyre.radius : 0;
          b.applyForce(-down * load, top - com);
          b.applyForce(fwd * fx + side * fy, rel);
        }
    }
    world_.stepSimulation(kDt, 0, kDt);
  }
  long rays = 0, hits = 0;

 private:
  struct Bus {
    std::unique_ptr<btRigidBody> body;
    // Indexed by w, front axle first, and fixed at six entries, so kBus must not have more wheels
    // than that. It starts at zero, so the first step counts the whole initial compression as
    // damper travel.
    std::array<float, 6> compression{};
  };
  // Bullet's height field keeps a pointer to these samples instead of copying them, so the vector
  // must outlive the shape and must not be resized.
  std::vector<float> heights_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::unique_ptr<btCollisionShape> groundShape_;
  btCollisionObject ground_;
  std::unique_ptr<btBoxShape> hull_;
  btCompoundShape compound_;
  std::vector<Bus> buses_;
};

// Same scheme as the first benchmark: fresh worlds, alternating order, only the steps timed. The
// first argument is the number of buses; a nonzero second one selects the height field.
void BM_HeavyVehiclesEngineVsBareBullet(benchmark::State& state) {
  mp::registerPhysicsTypes();
  int count = int(state.range(0));
  bool terrain = state.range(1) != 0;
  Clock::duration engineTime{}, bareTime{};
  long bareRays = 0, bareHits = 0;
  int n = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (n % 2 == 0)) {
        EngineFleet fleet(count, terrain);
        auto start = Clock::now();
        for (int i = 0; i < kHeavySteps; ++i) fleet.step();
        engineTime += Clock::now() - start;
        if (fleet.steps() != kHeavySteps) state.SkipWithError("the engine did not run one step per frame");
      } else {
        BareFleet fleet(count, terrain);
        auto start = Clock::now();
        for (int i = 0; i < kHeavySteps; ++i) fleet.step();
        bareTime += Clock::now() - start;
        bareRays += fleet.rays;
        bareHits += fleet.hits;
      }
    }
    ++n;
  }
  double steps = double(state.iterations()) * kHeavySteps;
  double engineUs = std::chrono::duration<double, std::micro>(engineTime).count() / steps;
  double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / steps;
  state.counters["engine_us_per_step"] = engineUs;
  state.counters["bare_us_per_step"] = bareUs;
  state.counters["ratio"] = engineUs / bareUs;
  state.counters["bare_ray_hit_share"] = double(bareHits) / double(std::max(bareRays, 1L));
  state.SetLabel(fmt::format("physics step, {} bus{} on a {} through the engine vs bare Bullet; 1 thread", count, count > 1 ? "es" : "", terrain ? "height field" : "flat box"));
}
// Covers 1 and 20 buses on the flat box, then the same on the height field, which separates the
// cost per bus from that of the ground.
BENCHMARK(BM_HeavyVehiclesEngineVsBareBullet)
    ->Args({1, 0})->Args({20, 0})->Args({1, 1})->Args({20, 1})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
