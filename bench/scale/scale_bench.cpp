// Cost as the work grows: load, headless frame and unload time of generated
// scenes with 1, 10, 100 and 1,000 vehicles' worth of objects, colliders and
// wheels (each vehicle: 11 objects, a body, a box collider, 4 wheels, 5 mesh
// renderers and a driver behaviour, on one ground; vehicles far enough apart
// not to touch), and load time of 2,000, 20,000 and 200,000 plain objects.
// A load is what the game does with a scene file's text: parse with the
// content rules, build staged, attach, and the first frame. A frame is a
// headless game frame (physics steps, hooks, visibility), averaged over 120
// frames, the best of 5 such runs.
// An unload is the frame that switches from the scene to an empty one.
//
// The figure ("ratio") is the cost per unit of work at the largest size over
// the cost per unit at a tenth of it: 1 when cost grows as the work does.
// Goal: at most 1.5 (the margin is for caches, which a larger scene outgrows).
// Counters hold every size's time. One thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/registration.h"
#include "bench/support/game_rig.h"
#include "engine/content/scene_builder.h"
#include "engine/core/assets.h"
#include "engine/core/text.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

Json box(const std::string& name, Json position, Json scale, const char* material) {
  return {{"name", name}, {"position", position}, {"scale", scale},
          {"components", Json::array({{{"type", "MeshRenderer"}, {"primitive", "Box"}, {"materials", {material}}}})}};
}

Json vehicle(int i) {
  const int side = 40;
  const float x = float(i % side) * 8 - side * 4, z = float(i / side) * 10;
  Json v = {{"id", "car" + std::to_string(i)}, {"name", "Car"}, {"position", {x, 0.9, z}}};
  Json wheels = Json::array(), children = Json::array();
  children.push_back({{"name", "Shell"},
                      {"components", Json::array({{{"type", "BoxCollider"}, {"size", {1.8, 0.6, 4}}}})},
                      {"children", Json::array({box("Body", {0, 0, 0}, {1.8, 0.6, 4}, "materials/bus_yellow.json")})}});
  const float corners[4][2] = {{-0.85f, 1.4f}, {0.85f, 1.4f}, {-0.85f, -1.4f}, {0.85f, -1.4f}};
  for (int w = 0; w < 4; ++w) {
    const std::string id = "w" + std::to_string(i) + "_" + std::to_string(w);
    wheels.push_back({{"ref", id}});
    children.push_back(
        {{"id", id}, {"name", "Wheel"}, {"position", {corners[w][0], -0.3, corners[w][1]}},
         {"components", Json::array({{{"type", "WheelCollider"}, {"radius", 0.4}, {"suspensionDistance", 0.3},
                                      {"spring", 35000}, {"damper", 4500}}})},
         {"children", Json::array({box("Tyre", {0, 0, 0}, {0.8, 0.25, 0.8}, "materials/tyre.json")})}});
  }
  v["components"] = Json::array({{{"type", "Rigidbody"}, {"mass", 1500}},
                                 {{"type", "DemoDriver"}, {"motorTorque", 300}, {"driveSeconds", 1000}, {"wheels", wheels}}});
  v["children"] = children;
  return v;
}

Json sceneHeader() {
  return Json::array({{{"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", {0, 30, -60}},
                       {"components", Json::array({{{"type", "Camera"}, {"farClipPlane", 1000}}})}},
                      {{"name", "Sun"}, {"rotation", {50, -30, 0}},
                       {"components", Json::array({{{"type", "Light"}, {"lightType", "Directional"}}})}},
                      {{"name", "Ground"}, {"position", {0, -0.5, 1000}},
                       {"components", Json::array({{{"type", "BoxCollider"}, {"size", {2000, 1, 2200}}}})}}});
}

std::string vehicleScene(int n) {
  Json objects = sceneHeader();
  for (int i = 0; i < n; ++i) objects.push_back(vehicle(i));
  return Json{{"objects", objects}}.dump();
}

std::string plainScene(int n) {
  Json objects = sceneHeader();
  for (int i = 0; i < n; ++i) objects.push_back({{"name", "o" + std::to_string(i)}, {"position", {i % 500, 0, i / 500}}});
  return Json{{"objects", objects}}.dump();
}

constexpr int kFrameRuns = 5;

struct Measured {
  double loadS = 0, frameS = 0, unloadS = 0;
};

/// Best of `repeats` loads, each in a fresh engine; frame time of the last,
/// and the best switch from the loaded scene to an empty one.
Measured measure(const std::string& text, int repeats, bool frames) {
  Measured m{1e9, 0, 1e9};
  for (int r = 0; r < repeats; ++r) {
    mp::bench::GameRig rig;
    mp::Engine engine;
    rig.plug(engine);
    const auto t0 = Clock::now();
    auto staged = std::make_shared<mp::StagedScene>(
        mp::SceneBuilder(engine).buildScene("scenes/Generated.json", mp::parseJsonText(text)));
    engine.requestSceneSwitch("Generated", [staged](mp::Engine& e) {
      mp::SceneBuilder(e).attach(*staged);
      return true;
    });
    engine.frame(1.0 / 60);
    m.loadS = std::min(m.loadS, std::chrono::duration<double>(Clock::now() - t0).count());
    if (frames && r == repeats - 1) {
      for (int i = 0; i < 30; ++i) engine.frame(1.0 / 60);
      // Best of several runs of 120 frames, at every size alike: a run that the
      // machine's other work interrupts says nothing about the engine.
      m.frameS = 1e9;
      for (int run = 0; run < kFrameRuns; ++run) {
        const auto f0 = Clock::now();
        for (int i = 0; i < 120; ++i) engine.frame(1.0 / 60);
        m.frameS = std::min(m.frameS, std::chrono::duration<double>(Clock::now() - f0).count() / 120);
      }
    }
    engine.requestSceneSwitch("Empty", [](mp::Engine&) { return true; });
    const auto u0 = Clock::now();
    engine.frame(1.0 / 60);
    m.unloadS = std::min(m.unloadS, std::chrono::duration<double>(Clock::now() - u0).count());
  }
  return m;
}

enum class Cost { Load, Frame, Unload };

void BM_VehiclesGrowth(benchmark::State& state, Cost cost) {
  const bool frame = cost == Cost::Frame;
  const char* what = cost == Cost::Load ? "load" : frame ? "frame" : "unload";
  const int sizes[] = {1, 10, 100, 1000};
  // The sizes take turns, round after round, and each keeps its best: this
  // host's speed drifts over seconds, and a size measured only in one slow
  // stretch would set the ratio by the drift, not by the engine.
  constexpr int kRounds = 3;
  std::vector<std::string> texts;
  for (int n : sizes) texts.push_back(vehicleScene(n));
  std::vector<double> best(std::size(sizes), 1e9);
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round)
      for (size_t k = 0; k < std::size(sizes); ++k) {
        const Measured m = measure(texts[k], sizes[k] >= 1000 ? 3 : 5, frame);
        best[k] = std::min(best[k], cost == Cost::Load ? m.loadS : frame ? m.frameS : m.unloadS);
      }
  }
  double perUnit100 = 0, perUnit1000 = 0;
  for (size_t k = 0; k < std::size(sizes); ++k) {
    const int n = sizes[k];
    state.counters[std::string(what) + "_ms_" + std::to_string(n)] = best[k] * 1e3;
    if (n == 100) perUnit100 = best[k] / n;
    if (n == 1000) perUnit1000 = best[k] / n;
  }
  state.counters["ratio"] = perUnit1000 / perUnit100;
  state.counters["goal"] = 1.5;
  state.counters["baseline_ms"] = perUnit100 * 100 * 1e3;  // the 100-vehicle figure: tenfold work should cost tenfold
  state.SetLabel(std::string(frame ? "headless frame" : cost == Cost::Load ? "load" : "switch to an empty scene") +
                 " per vehicle at 1,000 vehicles over per vehicle at 100 (baseline: 100 vehicles; each 11 objects, 1 body, "
                 "1 box collider, 4 wheels); best of 3 rounds of 3-5 fresh engines, the sizes in turn" +
                 (frame ? std::string(", the frame best of 5 runs of 120 in the last") : std::string()) + "; 1 thread");
}

void BM_PlainObjectsLoadGrowth(benchmark::State& state) {
  const int sizes[] = {2000, 20000, 200000};
  double perUnit20k = 0, perUnit200k = 0;
  for (auto _ : state) {
    for (int n : sizes) {
      const double s = measure(plainScene(n), n >= 200000 ? 2 : 5, false).loadS;
      state.counters["load_ms_" + std::to_string(n)] = s * 1e3;
      if (n == 20000) perUnit20k = s / n;
      if (n == 200000) perUnit200k = s / n;
    }
  }
  state.counters["ratio"] = perUnit200k / perUnit20k;
  state.counters["goal"] = 1.5;
  state.counters["baseline_ms"] = perUnit20k * 20000 * 1e3;
  state.SetLabel("load per object at 200,000 root objects over per object at 20,000 (baseline: 20,000); 1 thread");
}

}  // namespace

int main(int argc, char** argv) {
  mp::Assets::setContentRoot(MP_CONTENT_DIR);
  mp::app::registerAllTypes();
  benchmark::RegisterBenchmark("BM_LoadGrowth/vehicles", [](benchmark::State& s) { BM_VehiclesGrowth(s, Cost::Load); })
      ->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FrameGrowth/vehicles", [](benchmark::State& s) { BM_VehiclesGrowth(s, Cost::Frame); })
      ->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_UnloadGrowth/vehicles", [](benchmark::State& s) { BM_VehiclesGrowth(s, Cost::Unload); })
      ->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_LoadGrowth/plain_objects", BM_PlainObjectsLoadGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
