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

#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/registration.h"
#include "bench/support/bare_level.h"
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
#include "game/truck/vehicle/truck_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
using mp::Vec3;

constexpr double kFrame = 1.0 / 60.0;

using mp::bench::BareLevel;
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

/// The truck's ray wheels in the bare world: drive on the second axle.
constexpr mp::bench::BareWheels kTruckWheels{0.85f, 90000, 4000.0f, 2, 4, 3200};

/// Level 0's ground, from the scene file the run loaded.
void bareTerrain(BareLevel& bare) {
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
  // The level's corner is at (-192, 0, -192).
  bare.heightField((*found)["heights"].get<std::vector<float>>(), (*found)["resolutionX"], (*found)["resolutionZ"],
                   (*found)["cellSize"], -192, -192);
}

/// The running level's colliders rebuilt directly in Bullet.
void buildBareLevel(BareLevel& bare, mp::Engine& e) {
  bareTerrain(bare);
  e.forEachObject(
      [&](mp::SceneObject& o) {
        if (!o.activeInHierarchy() || o.getComponent<mp::Rigidbody>()) return;
        for (auto* b : o.getComponents<mp::BoxCollider>()) bare.fixed(bare.boxShape(b, o), o, b->center(), b->isTrigger());
        for (auto* s : o.getComponents<mp::SphereCollider>()) bare.fixed(bare.sphereShape(s, o), o, s->center(), s->isTrigger());
      },
      false);
  e.forEachObject(
      [&](mp::SceneObject& o) {
        auto* rb = o.getComponent<mp::Rigidbody>();
        if (!rb || !o.activeInHierarchy()) return;
        auto* compound = bare.own(std::make_unique<btCompoundShape>());
        for (auto* b : o.getComponents<mp::BoxCollider>()) {
          btTransform local(btQuaternion::getIdentity(), btVector3(b->center().x, b->center().y, b->center().z));
          compound->addChildShape(local, bare.boxShape(b, o));
        }
        btRigidBody* body = bare.dynamicBody(compound, o, rb->mass());
        bare.restLike(body, *rb);  // the crates' grip and short rest, the truck's smooth body
        if (o.compareTag("Player")) {
          std::vector<Vec3> wheels;
          for (auto* w : o.getComponentsInChildren<mp::WheelCollider>()) wheels.push_back(o.inverseTransformPoint(w->object().position()));
          bare.setVehicle(body, std::move(wheels));
        }
      },
      false);
}

void BM_TruckLevelPhysicsVsBareBullet(benchmark::State& state) {
  setUp();
  const int steps = 1000;  // 20 s of driving: start, crates, coins, station, swamp
  Clock::duration engineTime{}, bareTime{};
  for (auto _ : state) {
    LevelRun run;
    run.engine->frame(kFrame);  // the truck is spawned and awake
    BareLevel bare(kTruckWheels);
    buildBareLevel(bare, *run.engine);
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
  state.counters["goal"] = 1.10;
  state.SetLabel("physics step, MainLevel level 0 vs the same colliders in bare Bullet; 1 thread");
}
BENCHMARK(BM_TruckLevelPhysicsVsBareBullet)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
