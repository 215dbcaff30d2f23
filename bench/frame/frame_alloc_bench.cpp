// Heap allocations per steady-state frame of every scene in content/scenes,
// counted at the malloc level (every malloc-family call of every thread,
// operator new included), headless as tests and replays run and drawn offscreen
// every frame as a window would be. Each scene gets a fresh engine with the
// systems the game runs, 2 s of frames to settle, then 300 counted frames
// (120 when drawn).
// Every system's calls are counted apart; what is left is the engine core and
// the behaviours' hooks that it calls directly.
// A scene that moves on by itself (the splash loads the next scene after 3 s)
// is counted up to the frame that starts the next scene's load: that frame
// builds a whole scene and is not a steady frame of this one. The label says
// how many frames were counted then.
//
// Counters (bench/README.md): "value" allocations per frame, "goal" 0, and one
// "<system>_per_frame" counter per system. One thread runs the frame; the GL
// driver's own threads are counted too. The same total is split by whose code
// asked (bench/support/alloc_counter.h): "our_code", "gl_driver", "other_libs"
// and "unplaced". MP_ALLOC_SITES=1 prints, per scene, the calls of ours the
// allocations came through (for the driver's: which GL call).

#include <benchmark/benchmark.h>
#include <cxxabi.h>
#include <dlfcn.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "bench/support/alloc_counter.h"
#include "engine/audio/audio_system.h"
#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"

namespace {

using mp::bench::AllocCounts;
using mp::bench::allocCounts;
using mp::bench::AllocSources;
using mp::bench::allocSources;

constexpr int kSettleFrames = 120;
constexpr int kCountedFrames = 300;
constexpr int kCountedDrawnFrames = 120;  ///< software GL draws slowly; the counts are steady by then

/// Forwards every hook to a system and adds the allocations made inside it to its tally.
class Counted : public mp::System {
 public:
  Counted(std::string name, mp::System& inner, bool& counting) : name_(std::move(name)), inner_(inner), counting_(counting) {}
  void pollInput(mp::Engine& e) override { count([&] { inner_.pollInput(e); }); }
  void physicsStep(mp::Engine& e, float dt) override { count([&] { inner_.physicsStep(e, dt); }); }
  void render(mp::Engine& e) override { count([&] { inner_.render(e); }); }
  void frameEnd(mp::Engine& e) override { count([&] { inner_.frameEnd(e); }); }
  void sceneUnloading(mp::Engine& e) override { inner_.sceneUnloading(e); }
  void sceneLoaded(mp::Engine& e) override { inner_.sceneLoaded(e); }
  void shutdown(mp::Engine& e) override { inner_.shutdown(e); }
  const std::string& name() const { return name_; }
  const AllocCounts& tally() const { return tally_; }
  void setTally(const AllocCounts& t) { tally_ = t; }

 private:
  template <class F> void count(F&& f) {
    const AllocCounts before = allocCounts();
    f();
    if (counting_) tally_ += allocCounts() - before;
  }
  std::string name_;
  mp::System& inner_;
  bool& counting_;
  AllocCounts tally_;
};

class Flusher : public mp::System {
 public:
  explicit Flusher(mp::PrefStore& s) : store_(s) {}
  void frameEnd(mp::Engine&) override {
    if (store_.dirty()) (void)store_.flush();
  }

 private:
  mp::PrefStore& store_;
};

// Where the counted frames' allocations were asked for, most first (MP_ALLOC_SITES=1).
void printSites(const std::string& scene, bool drawn, int frames) {
  mp::bench::AllocSite sites[40];
  int n = mp::bench::allocSites(sites, 40);
  static const char* kSource[] = {"our code", "GL driver", "other library", "unplaced"};
  std::fprintf(stderr, "allocation sites of %s (%s), per frame:\n", scene.c_str(), drawn ? "drawn" : "headless");
  for (int i = 0; i < n; ++i) {
    std::string where = "(no frame of ours: a driver or library thread)";
    Dl_info info{};
    if (sites[i].pc && dladdr(sites[i].pc, &info)) {
      int status = 0;
      char* name = info.dli_sname ? abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status) : nullptr;
      const char* lib = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
      where = fmt::format("{} {} (+{:#x} in the library)", lib ? lib + 1 : "?", name ? name : info.dli_sname ? info.dli_sname : "?",
                          reinterpret_cast<std::uintptr_t>(sites[i].pc) - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
      std::free(name);
    }
    std::fprintf(stderr, "  %8.2f  %-13s %s\n", double(sites[i].count) / frames, kSource[int(sites[i].source)], where.c_str());
  }
}

void BM_AllocationsPerFrame(benchmark::State& state, const std::string& scene, bool drawn) {
  const int counted = drawn ? kCountedDrawnFrames : kCountedFrames;
  int movedOnAfter = -1;  ///< frames counted before the scene loaded the next one
  for (auto _ : state) {
    auto renderer = std::make_unique<mp::Renderer>(mp::RendererConfig{true});
    if (drawn) {
      renderer->setAlwaysDraw(true);
      if (!renderer->ensureContext()) {
        state.SkipWithError("no offscreen GL context");
        return;
      }
    }
    auto store = mp::PrefStore::openInMemory();
    mp::Prefs::bind(store.get());
    bool counting = false;
    mp::InputSystem input;
    mp::UiSystem ui(renderer.get());
    mp::PhysicsWorld physics;
    mp::SceneManager scenes;
    mp::AudioSystem audio(mp::AudioSystemConfig::silent());
    Flusher flusher(*store);
    std::vector<std::unique_ptr<Counted>> systems;
    systems.push_back(std::make_unique<Counted>("input", input, counting));
    systems.push_back(std::make_unique<Counted>("ui", ui, counting));
    systems.push_back(std::make_unique<Counted>("physics", physics, counting));
    systems.push_back(std::make_unique<Counted>("content", scenes, counting));
    systems.push_back(std::make_unique<Counted>("render", *renderer, counting));
    systems.push_back(std::make_unique<Counted>("audio", audio, counting));
    systems.push_back(std::make_unique<Counted>("prefs", flusher, counting));
    AllocCounts total;
    AllocSources sources;
    int steady = 0;
    {
      mp::Engine engine(mp::EngineConfig{true});
      for (auto& s : systems) engine.addSystem(s.get());
      if (!scenes.loadScene(scene)) {
        state.SkipWithError("scene did not load");
        return;
      }
      for (int i = 0; i < kSettleFrames; ++i) engine.frame(1.0 / 60);
      if (engine.activeSceneName() != scene || engine.sceneSwitchPending()) {
        state.SkipWithError("the scene moved on before its frames were counted");
        return;
      }
      std::vector<AllocCounts> tallies(systems.size());
      counting = true;
      mp::bench::clearAllocSites();
      mp::bench::startAttribution();
      for (int i = 0; i < counted; ++i) {
        for (size_t k = 0; k < systems.size(); ++k) tallies[k] = systems[k]->tally();
        const AllocSources sourcesBefore = allocSources();
        const AllocCounts before = allocCounts();
        engine.frame(1.0 / 60);
        const AllocCounts made = allocCounts() - before;
        const AllocSources sourcesMade = allocSources() - sourcesBefore;
        if (engine.sceneSwitchPending() || engine.activeSceneName() != scene) {
          for (size_t k = 0; k < systems.size(); ++k) systems[k]->setTally(tallies[k]);
          movedOnAfter = steady;
          break;
        }
        total += made;
        sources += sourcesMade;
        ++steady;
      }
      mp::bench::stopAttribution();
      counting = false;
      if (std::getenv("MP_ALLOC_SITES")) printSites(scene, drawn, steady);
      engine.shutdown();
      if (steady == 0) {
        state.SkipWithError("the scene moved on in its first counted frame");
        return;
      }
    }
    mp::Prefs::bind(nullptr);
    AllocCounts inSystems;
    for (auto& s : systems) {
      state.counters[s->name() + "_per_frame"] = double(s->tally().mallocs) / steady;
      inSystems += s->tally();
    }
    state.counters["core_and_hooks_per_frame"] = double((total - inSystems).mallocs) / steady;
    state.counters["value"] = double(total.mallocs) / steady;
    state.counters["news_per_frame"] = double(total.news) / steady;
    // The same allocations by whose code asked for them (their sum is the total).
    state.counters["our_code"] = double(sources.ours) / steady;
    state.counters["gl_driver"] = double(sources.driver) / steady;
    state.counters["other_libs"] = double(sources.other) / steady;
    state.counters["unplaced"] = double(sources.unknown) / steady;
    state.counters["frames"] = steady;
    state.counters["goal"] = 0;
  }
  std::string parts;
  for (const auto& [name, value] : state.counters)
    if (name.ends_with("_per_frame") && name != "news_per_frame" && value.value > 0)
      parts += fmt::format("{}{} {:.3g}", parts.empty() ? "" : ", ", name.substr(0, name.size() - 10), value.value);
  auto per = [&](const char* name) { return state.counters.count(name) ? state.counters[name].value : 0.0; };
  std::string callers = fmt::format("; by caller: our code {:.3g}, GL driver {:.3g}, other libraries {:.3g}", per("our_code"),
                                    per("gl_driver"), per("other_libs"));
  if (per("unplaced") > 0) callers += fmt::format(", unplaced {:.3g}", per("unplaced"));
  // What MP_ALLOC_SITES=1 shows of the driver's: every one is made inside a draw
  // call (and the clear of a shadow map), none in uniform uploads, buffer
  // reallocation or state changes.
  if (drawn && per("gl_driver") > 0)
    callers += " (the driver's are made inside its draw calls, about one or two per instance drawn: software GL shades "
               "and bins each instance's vertices in memory it takes per draw and frees after)";
  state.SetLabel(std::string("heap allocations per frame, ") + (drawn ? "drawn offscreen" : "headless") +
                 ", malloc level, all threads (" + (parts.empty() ? "none" : parts) + ")" + callers +
                 (movedOnAfter >= 0 ? fmt::format("; {} frames, until it loads the next scene", movedOnAfter) : "") +
                 "; frame on 1 thread");
}

}  // namespace

int main(int argc, char** argv) {
  mp::Assets::setContentRoot(MP_CONTENT_DIR);
  mp::app::registerAllTypes();
  for (const std::string& scene : mp::SceneManager::sceneNames())
    for (bool drawn : {false, true})
      benchmark::RegisterBenchmark(("BM_AllocationsPerFrame/" + scene + (drawn ? "/drawn" : "/headless")).c_str(),
                                   [scene, drawn](benchmark::State& s) { BM_AllocationsPerFrame(s, scene, drawn); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
