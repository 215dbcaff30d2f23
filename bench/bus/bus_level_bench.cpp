// The three bus level scenes played headless as the game runs them (every
// system of a headless run, frames of 1/60 s), each on one of its levels,
// driven by the demo driver through the bus's own controls.
//
//  - BM_BusLevelHeadlessPlay: simulated seconds per wall-clock second, from
//    the first frame to the win (the scene load is timed apart). Goal: at
//    least 1,000.
//  - BM_BusLevelPhysicsVsBareBullet: the engine's physics step in that run
//    (prepare, wheels, world step, pose sync, trigger and collision
//    callbacks) against the same level built directly in Bullet from the
//    running scene's colliders (boxes, spheres, the ground's height field,
//    the bus and the passengers as bodies) and stepped bare, the bus's wheels
//    as rays with spring, drive and side forces. Same number of 0.02 s
//    steps; "ratio" is engine / bare, goal at most 1.10.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/registration.h"
#include "bench/support/bare_level.h"
#include "bench/support/step_timer.h"
#include "engine/audio/audio_system.h"
#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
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
#include "game/bus/play/bus_autopilot.h"
#include "game/bus/play/terrain_surface.h"
#include "game/bus/play/ui_manager.h"
#include "game/run_state/run_state.h"
#include "game/shared/play/common_info.h"

namespace {

using Clock = std::chrono::steady_clock;
using mp::Vec3;
using mp::bench::BareLevel;

constexpr double kFrame = 1.0 / 60.0;

struct Case {
  const char* scene;
  int level;
};
/// A mid-length level of each scene: city parking with gates and parked cars, a city round with stops, a hilly trail.
const Case kCases[] = {{"Parking Mode city", 5}, {"PickUP Mode City", 5}, {"Pickup MOde Offroad", 5}};

using mp::bench::StepTimer;

/// A headless run of one level: the systems of the game's headless runs, in their order.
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

  explicit LevelRun(const Case& c) {
    mp::Prefs::bind(store.get());
    game::resetRunState();
    game::CommonInfo::mode = "timer";
    game::CommonInfo::Leveltoload = c.level;
    game::CommonInfo::levelToUnlock = c.level + 2;
    game::CommonInfo::endIndexOfMode = c.level;
    game::BusAutopilot::enabled = true;
    game::BusAutopilot::quitAfterLast = true;
    engine = std::make_unique<mp::Engine>(mp::EngineConfig{true});
    for (mp::System* s : std::initializer_list<mp::System*>{&input, &ui, &timer.before, &physics, &timer.after, &scenes,
                                                             &renderer, &audio})
      engine->addSystem(s);
    if (!scenes.loadScene(c.scene)) std::abort();
    engine->frame(kFrame);
  }
  ~LevelRun() {
    engine->shutdown();
    engine.reset();
    mp::Prefs::bind(nullptr);
  }
  bool won() const {
    game::UIManager* hud = game::UIManager::instance.get();
    return hud && hud->outcome() != game::UIManager::Outcome::None;
  }
};

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  mp::Assets::setContentRoot(MP_CONTENT_DIR);
  mp::app::registerAllTypes();
  mp::Log::setGameOutput(false);  // the table stays readable
}

void BM_BusLevelHeadlessPlay(benchmark::State& state) {
  setUp();
  const Case& c = kCases[state.range(0)];
  Clock::duration play{}, load{};
  double simulated = 0;
  bool allWon = true;
  for (auto _ : state) {
    auto t0 = Clock::now();
    LevelRun run(c);
    auto t1 = Clock::now();
    long frames = 0;
    while (!run.won() && frames < 60L * 400) {
      run.engine->frame(kFrame);
      ++frames;
    }
    play += Clock::now() - t1;
    load += t1 - t0;
    simulated += double(frames) * kFrame;
    allWon &= run.won();
  }
  if (!allWon) state.SkipWithError("the demo driver did not finish the level");
  double playS = std::chrono::duration<double>(play).count();
  state.counters["value"] = simulated / playS;
  state.counters["goal_min"] = 1000;
  state.counters["load_ms"] = std::chrono::duration<double, std::milli>(load).count() / double(state.iterations());
  state.SetLabel(std::string("simulated s per wall s, ") + c.scene + " level " + std::to_string(c.level) +
                 ", first frame to the win; 1 thread");
}
BENCHMARK(BM_BusLevelHeadlessPlay)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The bus's ray wheels in the bare world: drive on the rear ones.
constexpr mp::bench::BareWheels kBusWheels{0.8f, 180000, 8400.0f, 2, SIZE_MAX, 11000};

/// The running level's colliders rebuilt directly in Bullet.
void buildBareLevel(BareLevel& bare, mp::Engine& e) {
  e.forEachObject(
      [&](mp::SceneObject& o) {
        if (!o.activeInHierarchy() || o.getComponentInParent<mp::Rigidbody>()) return;
        for (auto* b : o.getComponents<mp::BoxCollider>()) bare.fixed(bare.boxShape(b, o), o, b->center(), b->isTrigger());
        for (auto* s : o.getComponents<mp::SphereCollider>()) bare.fixed(bare.sphereShape(s, o), o, s->center(), s->isTrigger());
        if (auto* t = o.getComponent<game::TerrainSurface>())
          bare.heightField(t->heights, t->resolution, t->resolution, t->cellSize, o.position().x, o.position().z);
      },
      false);
  e.forEachObject(
      [&](mp::SceneObject& o) {
        auto* rb = o.getComponent<mp::Rigidbody>();
        if (!rb || !o.activeInHierarchy()) return;
        auto* compound = bare.own(std::make_unique<btCompoundShape>());
        for (auto* b : o.getComponentsInChildren<mp::BoxCollider>()) {
          if (b->isTrigger()) continue;
          Vec3 at = o.inverseTransformPoint(b->object().transformPoint(b->center()));
          compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)), bare.boxShape(b, b->object()));
        }
        for (auto* s : o.getComponents<mp::SphereCollider>()) {
          btTransform local(btQuaternion::getIdentity(), btVector3(s->center().x, s->center().y, s->center().z));
          compound->addChildShape(local, bare.sphereShape(s, o));
        }
        btRigidBody* body = bare.dynamicBody(compound, o, rb->mass(), rb->useGravity());
        bare.restLike(body, *rb);
        if (o.compareTag("Player")) {
          std::vector<Vec3> wheels;
          for (auto* w : o.getComponentsInChildren<mp::WheelCollider>()) wheels.push_back(o.inverseTransformPoint(w->object().position()));
          bare.setVehicle(body, std::move(wheels));
          // The boarding volume rides along as a kinematic trigger.
          for (auto* b : o.getComponentsInChildren<mp::BoxCollider>())
            if (b->isTrigger()) bare.fixed(bare.boxShape(b, b->object()), b->object(), b->center(), true);
        }
      },
      false);
}

void BM_BusLevelPhysicsVsBareBullet(benchmark::State& state) {
  setUp();
  const Case& c = kCases[state.range(0)];
  const int steps = 1000;  // 20 s of the level: the start, corners, gates or stops
  Clock::duration engineTime{}, bareTime{};
  for (auto _ : state) {
    LevelRun run(c);
    for (int i = 0; i < 3; ++i) run.engine->frame(kFrame);  // the bus is spawned and awake
    BareLevel bare(kBusWheels);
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
  state.SetLabel(std::string("physics step, ") + c.scene + " level " + std::to_string(c.level) +
                 " vs the same colliders in bare Bullet; 1 thread");
}
BENCHMARK(BM_BusLevelPhysicsVsBareBullet)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
