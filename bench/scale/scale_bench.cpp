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
#include <functional>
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

/// Sets the counters of a growth row: each size's best time, and the cost per
/// unit at the largest size over the cost per unit at the one before it. The
/// sizes take turns, round after round, and each keeps its best: this host's
/// speed drifts over seconds, and a size measured only in one slow stretch
/// would set the ratio by the drift, not by the engine.
void growthRow(benchmark::State& state, const std::vector<int>& sizes, const std::function<std::string(int)>& scene,
               int repeatsAtLargest, Cost cost) {
  constexpr int kRounds = 3;
  const bool frame = cost == Cost::Frame;
  const char* what = cost == Cost::Load ? "load" : frame ? "frame" : "unload";
  std::vector<std::string> texts;
  for (int n : sizes) texts.push_back(scene(n));
  std::vector<double> best(sizes.size(), 1e9);
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round)
      for (size_t k = 0; k < sizes.size(); ++k) {
        const Measured m = measure(texts[k], k + 1 == sizes.size() ? repeatsAtLargest : 5, frame);
        best[k] = std::min(best[k], cost == Cost::Load ? m.loadS : frame ? m.frameS : m.unloadS);
      }
  }
  for (size_t k = 0; k < sizes.size(); ++k)
    state.counters[std::string(what) + "_ms_" + std::to_string(sizes[k])] = best[k] * 1e3;
  const size_t last = sizes.size() - 1;
  const double perUnitTenth = best[last - 1] / sizes[last - 1];
  state.counters["ratio"] = (best[last] / sizes[last]) / perUnitTenth;
  state.counters["goal"] = 1.5;
  state.counters["baseline_ms"] = best[last - 1] * 1e3;  // a tenth of the work: tenfold work should cost tenfold
}

void BM_VehiclesGrowth(benchmark::State& state, Cost cost) {
  const bool frame = cost == Cost::Frame;
  growthRow(state, {1, 10, 100, 1000}, vehicleScene, 3, cost);
  state.SetLabel(std::string(frame ? "headless frame" : cost == Cost::Load ? "load" : "switch to an empty scene") +
                 " per vehicle at 1,000 vehicles over per vehicle at 100 (baseline: 100 vehicles; each 11 objects, 1 body, "
                 "1 box collider, 4 wheels); best of 3 rounds of 3-5 fresh engines, the sizes in turn" +
                 (frame ? std::string(", the frame best of 5 runs of 120 in the last") : std::string()) + "; 1 thread");
}

void BM_PlainObjectsLoadGrowth(benchmark::State& state) {
  growthRow(state, {2000, 20000, 200000}, plainScene, 2, Cost::Load);
  state.SetLabel("load per object at 200,000 root objects over per object at 20,000 (baseline: 20,000); best of 3 rounds "
                 "of 2-5 fresh engines, the sizes in turn; 1 thread");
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
