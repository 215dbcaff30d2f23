// The truck level "MainLevel" (level 0, the drivetrain truck, driven by the
// demo driver) played headless as the game runs it: every system of a
// headless run, frames of 1/60 s.
//
//  - BM_TruckLevelHeadlessPlay: simulated seconds per wall-clock second of
//    play (the scene load is timed apart).
//  - BM_TruckLevelPhysicsVsBareBullet: the engine's physics step in that run
//    (world step, wheels, trigger and collision callbacks) against the same
//    level built directly in Bullet from the running scene's colliders and
//    stepped bare, its truck's wheels as rays with spring, drive and side
//    forces. Both step the same number of 0.02 s steps, interleaved; the
//    "ratio" counter is engine / bare.

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/registration.h"
#include "bench/support/step_timer.h"
#include "engine/audio/audio_system.h"
#include "engine/content/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/wheel_collider.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "game/vehicle/truck_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
using mp::Vec3;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kStep = 0.02f;

using mp::bench::StepTimer;

/// A headless run of the level: the systems of the game's headless runs, in their order.
struct LevelRun {
  std::unique_ptr<mp::PrefStore> store = mp::PrefStore::openInMemory();
  mp::InputSystem input;
  mp::UiSystem ui{nullptr};
  StepTimer timer;
  mp::PhysicsWorld physics;
  mp::SceneManager scenes;
  mp::Renderer renderer{mp::RendererConfig{true}};
  mp::AudioSystem audio{mp::AudioSystemConfig::silent()};  // as a headless run plays
  std::unique_ptr<mp::Engine> engine;

  LevelRun() {
    mp::Prefs::bind(store.get());
    mp::Prefs::setInt("Loaded", 3);  // the level plays at once, without its reload
    mp::Prefs::setInt("LevelID", 0);
    mp::Prefs::setInt("TruckID", 0);
    mp::Application::setDemo(true);
    engine = std::make_unique<mp::Engine>(mp::EngineConfig{true});
    for (mp::System* s : std::initializer_list<mp::System*>{&input, &ui, &timer.before, &physics, &timer.after, &scenes,
                                                             &renderer, &audio})
      engine->addSystem(s);
    if (!scenes.loadScene("MainLevel")) std::abort();
    engine->frame(kFrame);
  }
  ~LevelRun() {
    engine->shutdown();
    engine.reset();
    mp::Prefs::bind(nullptr);
  }
};

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  mp::Assets::setContentRoot(MP_CONTENT_DIR);
  mp::app::registerAllTypes();
}

void BM_TruckLevelHeadlessPlay(benchmark::State& state) {
  setUp();
  const double seconds = 40;  // past the finish (about 22 s) and the freeze
  Clock::duration play{}, load{};
  bool finished = true;
  for (auto _ : state) {
    auto t0 = Clock::now();
    LevelRun run;
    auto t1 = Clock::now();
    for (int i = 0; i < int(seconds / kFrame); ++i) run.engine->frame(kFrame);
    play += Clock::now() - t1;
    load += t1 - t0;
    finished &= mp::Prefs::getInt("First0") == 3;
  }
  if (!finished) state.SkipWithError("the demo did not finish the level");
  double playS = std::chrono::duration<double>(play).count();
  double speed = seconds * double(state.iterations()) / playS;
  state.counters["sim_s_per_wall_s"] = speed;
  state.counters["value"] = speed;
  state.counters["goal_min"] = 1000;
  state.SetLabel("simulated seconds per wall-clock second, truck level headless with the demo driver; 1 thread");
  state.counters["load_ms"] = std::chrono::duration<double, std::milli>(load).count() / double(state.iterations());
}
BENCHMARK(BM_TruckLevelHeadlessPlay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The running level's colliders rebuilt directly in Bullet.
class BareLevel {
 public:
  explicit BareLevel(mp::Engine& e) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.setForceUpdateAllAabbs(false);
    terrain();
    e.forEachObject(
        [&](mp::SceneObject& o) {
          if (!o.activeInHierarchy() || o.getComponent<mp::Rigidbody>()) return;
          for (auto* b : o.getComponents<mp::BoxCollider>()) fixed(boxShape(b, o), o, b->center(), b->isTrigger());
          for (auto* s : o.getComponents<mp::SphereCollider>()) {
            float r = s->radius() * std::max({o.lossyScale().x, o.lossyScale().y, o.lossyScale().z});
            shapes_.push_back(std::make_unique<btSphereShape>(r));
            fixed(shapes_.back().get(), o, s->center(), s->isTrigger());
          }
        },
        false);
    e.forEachObject(
        [&](mp::SceneObject& o) {
          auto* rb = o.getComponent<mp::Rigidbody>();
          if (!rb || !o.activeInHierarchy()) return;
          auto compound = std::make_unique<btCompoundShape>();
          for (auto* b : o.getComponents<mp::BoxCollider>()) {
            btTransform local(btQuaternion::getIdentity(), btVector3(b->center().x, b->center().y, b->center().z));
            compound->addChildShape(local, boxShape(b, o));
          }
          btRigidBody* body = dynamicBody(compound.get(), o, rb->mass());
          shapes_.push_back(std::move(compound));
          if (o.compareTag("Player")) {
            truck_ = body;
            for (auto* w : o.getComponentsInChildren<mp::WheelCollider>()) wheels_.push_back(o.inverseTransformPoint(w->object().position()));
          }
        },
        false);
  }
  ~BareLevel() {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }

  void step() {
    if (truck_) {
      // The wheels as the engine has them: a ray each, spring and damper, drive on the rear ones, side grip.
      btTransform t = truck_->getWorldTransform();
      btVector3 down = t.getBasis() * btVector3(0, -1, 0), fwd = t.getBasis() * btVector3(0, 0, 1),
                side = t.getBasis() * btVector3(1, 0, 0);
      for (size_t i = 0; i < wheels_.size(); ++i) {
        btVector3 top = t * btVector3(wheels_[i].x, wheels_[i].y, wheels_[i].z);
        btVector3 to = top + down * 0.85f;
        btCollisionWorld::ClosestRayResultCallback ray(top, to);
        ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world_.rayTest(top, to, ray);
        if (!ray.hasHit() || ray.m_collisionObject == truck_) continue;
        float compression = 0.85f * (1 - ray.m_closestHitFraction);
        btVector3 rel = ray.m_hitPointWorld - truck_->getCenterOfMassPosition();
        float vLat = truck_->getVelocityInLocalPoint(rel).dot(side);
        truck_->applyForce(-down * (90000 * compression), top - truck_->getCenterOfMassPosition());
        truck_->applyForce(fwd * (i >= 2 && i < 4 ? 4000.0f : 0.0f) - side * (vLat / kStep * 3200 / float(wheels_.size())), rel);
      }
    }
    world_.stepSimulation(kStep, 0, kStep);
  }

 private:
  btTransform pose(mp::SceneObject& o, Vec3 center) {
    Vec3 p = o.transformPoint(center);
    mp::Quat q = o.rotation();
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
  }
  btBoxShape* boxShape(mp::BoxCollider* b, mp::SceneObject& o) {
    Vec3 h = b->size() * o.lossyScale() * 0.5f;
    shapes_.push_back(std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z)));
    return static_cast<btBoxShape*>(shapes_.back().get());
  }
  void fixed(btCollisionShape* shape, mp::SceneObject& o, Vec3 center, bool trigger) {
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
  btRigidBody* dynamicBody(btCollisionShape* shape, mp::SceneObject& o, float mass) {
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose(o, Vec3(0));
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    bodies_.back()->setSleepingThresholds(0.05f, 0.05f);
    world_.addRigidBody(bodies_.back().get());
    return bodies_.back().get();
  }
  /// Level 0's ground, from the scene file the run loaded.
  void terrain() {
    std::ifstream in(std::string(MP_CONTENT_DIR) + "/scenes/MainLevel.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    const nlohmann::json* found = nullptr;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
      if (found) return;
      if (o.contains("components"))
        for (auto& c : o["components"])
          if (c["type"] == "TerrainCollider") found = &c;
      if (o.contains("children"))
        for (auto& ch : o["children"]) walk(ch);
    };
    for (auto& o : scene["objects"]) walk(o);
    if (!found) std::abort();
    int nx = (*found)["resolutionX"], nz = (*found)["resolutionZ"];
    float cell = (*found)["cellSize"];
    heights_ = (*found)["heights"].get<std::vector<float>>();
    float top = *std::max_element(heights_.begin(), heights_.end());
    auto field = std::make_unique<btHeightfieldTerrainShape>(nx, nz, heights_.data(), 1.0f, 0.0f, top, 1, PHY_FLOAT, false);
    field->setLocalScaling(btVector3(cell, 1, cell));
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(field.get());
    // Bullet centres a height field on its bounds; the level's corner is at (-192, 0, -192).
    float half = cell * float(nx - 1) * 0.5f;
    obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(-192 + half, top * 0.5f, -192 + half)));
    obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    world_.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    shapes_.push_back(std::move(field));
    objects_.push_back(std::move(obj));
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<float> heights_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  btRigidBody* truck_ = nullptr;
  std::vector<Vec3> wheels_;
};

void BM_TruckLevelPhysicsVsBareBullet(benchmark::State& state) {
  setUp();
  const int steps = 1000;  // 20 s of driving: start, crates, coins, station, swamp
  Clock::duration engineTime{}, bareTime{};
  for (auto _ : state) {
    LevelRun run;
    run.engine->frame(kFrame);  // the truck is spawned and awake
    BareLevel bare(*run.engine);
    long before = run.physics.stepCount();
    run.timer.total = {};
    while (run.physics.stepCount() - before < steps) run.engine->frame(kFrame);
    engineTime += run.timer.total;
    auto t = Clock::now();
    for (int i = 0; i < steps; ++i) bare.step();
    bareTime += Clock::now() - t;
  }
  double engineNs = std::chrono::duration<double, std::nano>(engineTime).count();
  double bareNs = std::chrono::duration<double, std::nano>(bareTime).count();
  double n = double(state.iterations()) * steps;
  state.counters["engine_us_per_step"] = engineNs / n / 1000;
  state.counters["bare_us_per_step"] = bareNs / n / 1000;
  state.counters["ratio"] = engineNs / bareNs;
}
BENCHMARK(BM_TruckLevelPhysicsVsBareBullet)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
