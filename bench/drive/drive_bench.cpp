// The frame a player sees while driving: each level scene played by the demo
// driver with every system of a game run, drawn offscreen at 1280 x 720 at the
// default quality level, frames of 1/60 s.
//
//  - BM_DrivingFrameAgainstBareGl: the engine's frame (the whole frame: input,
//    physics, behaviours, drawing) against a bare loop drawing the same meshes
//    (the scene's live renderers merged in world space, one mesh per material,
//    one lit program, from the main camera as it moves), over the 10 s after
//    the first second; the two alternate which goes first, both end with
//    glFinish. Goal: at most 1.5.
//  - BM_DrivingHitches: every frame of a 120 s run (MP_DRIVE_SECONDS to
//    shorten it by hand), median and 99th percentile; the figure is the worst
//    frame after the first second over the median (goal: at most 2). A level
//    change or reload inside the run is in it, as a player meets it. Frames
//    past twice the median are named on standard error with the game thread's
//    CPU time in them; MP_DRIVE_FRAME_LOG=FILE appends every frame's wall and
//    game-thread CPU milliseconds there.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "bench/render/bare_scene.h"
#include "engine/audio/audio_system.h"
#include "engine/content/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "game/bus/play/bus_autopilot.h"
#include "game/run_state/run_state.h"
#include "game/shared/play/common_info.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kW = 1280, kH = 720;
constexpr int kFirstSecond = 60;
constexpr int kRatioFrames = 600;

const char* const kScenes[] = {"MainLevel", "MainLevelNight", "Parking Mode city", "PickUP Mode City", "Pickup MOde Offroad"};

int cores() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// CPU time of the calling thread: the game's own work in a frame, apart from
/// the GL driver's threads and from waiting for a core on a loaded machine.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// One drawn run of a level scene, systems in the game's order.
struct DriveRun {
  std::unique_ptr<mp::PrefStore> store = mp::PrefStore::openInMemory();
  mp::Renderer renderer{mp::RendererConfig{true, kW, kH}};
  mp::InputSystem input;
  mp::UiSystem ui{&renderer};
  mp::PhysicsWorld physics;
  mp::SceneManager scenes;
  mp::AudioSystem audio{mp::AudioSystemConfig::silent()};
  std::unique_ptr<mp::Engine> engine;
  std::string error;

  explicit DriveRun(const std::string& scene) {
    mp::Prefs::bind(store.get());
    game::resetRunState();
    game::CommonInfo::mode = "timer";
    game::BusAutopilot::enabled = true;
    mp::Application::setDemo(true);
    renderer.setAlwaysDraw(true);
    if (!renderer.ensureContext()) {
      error = "no GL context: " + renderer.contextError();
      return;
    }
    engine = std::make_unique<mp::Engine>(mp::EngineConfig{true});
    for (mp::System* s : std::initializer_list<mp::System*>{&input, &ui, &physics, &scenes, &renderer, &audio})
      engine->addSystem(s);
    if (!scenes.loadScene(scene)) error = "scene did not load";
  }
  ~DriveRun() {
    if (engine) engine->shutdown();
    engine.reset();
    mp::Application::setDemo(false);
    mp::Prefs::bind(nullptr);
    game::resetRunState();
  }
  Clock::duration frame() {
    auto t0 = Clock::now();
    engine->frame(kFrame);
    glFinish();
    return Clock::now() - t0;
  }
};

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  mp::Assets::setContentRoot(MP_CONTENT_DIR);
  mp::app::registerAllTypes();
  mp::Log::setGameOutput(false);
  mp::Log::setVerbose(false);
}

void BM_DrivingFrameAgainstBareGl(benchmark::State& state, const std::string& scene) {
  setUp();
  double engineMs = 0, bareMs = 0;
  long pairs = 0;
  for (auto _ : state) {
    DriveRun run(scene);
    if (!run.error.empty()) {
      state.SkipWithError(run.error.c_str());
      return;
    }
    for (int i = 0; i < kFirstSecond; ++i) run.frame();
    mp::bench::BareScene bare(kW, kH);
    if (!bare.build(true)) {
      state.SkipWithError("bare program or target");
      return;
    }
    bare.frame();
    for (int i = 0; i < kRatioFrames; ++i) {
      for (int side = 0; side < 2; ++side) {
        if ((side == 0) == (i % 2 == 0)) {
          engineMs += ms(run.frame());
        } else {
          auto t0 = Clock::now();
          bare.follow();
          bare.frame();
          bareMs += ms(Clock::now() - t0);
        }
      }
      ++pairs;
    }
    bare.target.release();
  }
  state.counters["engine_ms"] = engineMs / double(pairs);
  state.counters["baseline_ms"] = bareMs / double(pairs);
  state.counters["ratio"] = engineMs / bareMs;
  state.counters["goal"] = 1.5;
  state.counters["cores"] = cores();
  state.SetLabel(fmt::format("{}: driving frame (demo driver, all systems, drawn offscreen {}x{}, default quality) vs bare GL "
                             "drawing the same meshes merged from the moving camera; {} frame pairs after the first second; "
                             "driver on {} cores",
                             scene, kW, kH, pairs, cores()));
}

void BM_DrivingHitches(benchmark::State& state, const std::string& scene) {
  setUp();
  double seconds = 120;
  if (const char* s = std::getenv("MP_DRIVE_SECONDS")) seconds = std::max(2.0, std::atof(s));
  std::vector<double> times, cpu;
  for (auto _ : state) {
    DriveRun run(scene);
    if (!run.error.empty()) {
      state.SkipWithError(run.error.c_str());
      return;
    }
    long frames = long(seconds * 60);
    times.reserve(size_t(frames));
    for (long i = 0; i < frames; ++i) {
      const double cpu0 = threadCpuMs();
      times.push_back(ms(run.frame()));
      cpu.push_back(threadCpuMs() - cpu0);
    }
  }
  std::vector<double> sorted(times.begin() + kFirstSecond, times.end());
  std::sort(sorted.begin(), sorted.end());
  double median = sorted[sorted.size() / 2];
  // Which frames spike, to set beside what the run did then: every frame to
  // MP_DRIVE_FRAME_LOG (appended, "scene<TAB>frame<TAB>wall ms<TAB>cpu ms" a line), and
  // those past twice the median on standard error.
  if (const char* log = std::getenv("MP_DRIVE_FRAME_LOG"); log && *log) {
    if (std::FILE* f = std::fopen(log, "a")) {
      for (size_t i = 0; i < times.size(); ++i)
        std::fprintf(f, "%s\t%zu\t%.3f\t%.3f\n", scene.c_str(), i, times[i], cpu[i]);
      std::fclose(f);
    }
  }
  for (size_t i = kFirstSecond; i < times.size(); ++i)
    if (times[i] > 2 * median)
      std::fprintf(stderr, "bench_drive: %s: frame %zu (%.2f s) took %.1f ms, %.1fx the median (%.1f ms of it on the game's thread)\n",
                   scene.c_str(), i, double(i) / 60, times[i], times[i] / median, cpu[i]);
  double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  double worst = sorted.back();
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["worst_ms"] = worst;
  state.counters["baseline_ms"] = median;
  state.counters["ratio"] = worst / median;
  state.counters["goal"] = 2;
  state.counters["cores"] = cores();
  state.SetLabel(fmt::format("{}: worst frame after the first second vs the median frame of a {:g} s demo-driver run drawn "
                             "offscreen (median {:.1f} ms, 99th percentile {:.1f} ms, worst {:.1f} ms); driver on {} cores",
                             scene, seconds, median, p99, worst, cores()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* scene : kScenes) {
    std::string s = scene;
    benchmark::RegisterBenchmark(("BM_DrivingFrameAgainstBareGl/" + s).c_str(),
                                 [s](benchmark::State& st) { BM_DrivingFrameAgainstBareGl(st, s); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_DrivingHitches/" + s).c_str(), [s](benchmark::State& st) { BM_DrivingHitches(st, s); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
