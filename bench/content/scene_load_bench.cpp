// Loading each scene in content/scenes (found at run time) against parsing its
// files alone with the same JSON library (nlohmann::json::parse of the scene
// file and of every .json file it names, transitively: templates, materials).
// The load is what the game does: SceneManager::loadScene (read, parse with the
// content rules, build staged, check every field and reference) and the frame
// that switches it in (wake, awake, physics bodies, first-frame hooks). That
// frame draws nothing, so what the game leaves for the first draw (decoding
// texture pixels, building model vertices) is not in the figure.
//  - first load: a fresh engine, with the template and asset caches emptied;
//  - cached: the same scene loaded again in the same engine (templates and
//    assets cached; the scene file is read and parsed again).
// Both sides read files the operating system has cached, and alternate order
// every iteration. One thread. Goal: at most 5x.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/registration.h"
#include "bench/support/game_rig.h"
#include "engine/content/scene_builder.h"
#include "engine/core/assets.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void namedFiles(const Json& j, std::set<std::string>& out) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s.size() > 5 && s.ends_with(".json")) out.insert(s);
  } else if (j.is_structured()) {
    for (const auto& v : j) namedFiles(v, out);
  }
}

/// The scene file and every .json file it names, transitively, relative to content/.
std::vector<std::string> filesOf(const std::string& scene) {
  std::vector<std::string> files{"scenes/" + scene + ".json"};
  std::set<std::string> seen(files.begin(), files.end());
  for (size_t i = 0; i < files.size(); ++i) {
    std::set<std::string> named;
    namedFiles(Json::parse(slurp(mp::Assets::contentRoot() + "/" + files[i])), named);
    for (const auto& f : named)
      if (seen.insert(f).second) files.push_back(f);
  }
  return files;
}

long parseAll(const std::vector<std::string>& files) {
  long size = 0;
  for (const auto& f : files) size += long(Json::parse(slurp(mp::Assets::contentRoot() + "/" + f)).size());
  return size;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_SceneLoadVsParse(benchmark::State& state, const std::string& scene, bool cached) {
  const std::vector<std::string> files = filesOf(scene);
  mp::bench::GameRig rig;
  std::unique_ptr<mp::Engine> engine;
  double engineS = 0, bareS = 0;
  long n = 0;
  auto load = [&] {
    if (!rig.scenes().loadScene(scene)) state.SkipWithError("scene did not load");
    engine->frame(1.0 / 60);
  };
  if (cached) {
    engine = std::make_unique<mp::Engine>();
    rig.plug(*engine);
    load();
  }
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      engine.reset();
      mp::Assets::clearCache();
      engine = std::make_unique<mp::Engine>();
      rig.plug(*engine);
      state.ResumeTiming();
    }
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = Clock::now();
      if ((turn == 0) == (n % 2 == 0)) {
        load();
        engineS += seconds(Clock::now() - t0);
      } else {
        benchmark::DoNotOptimize(parseAll(files));
        bareS += seconds(Clock::now() - t0);
      }
    }
    ++n;
  }
  engine.reset();
  state.counters["ratio"] = engineS / bareS;
  state.counters["goal"] = 5;
  state.counters["engine_ms"] = engineS / double(n) * 1e3;
  state.counters["baseline_ms"] = bareS / double(n) * 1e3;
  state.counters["files"] = double(files.size());
  state.SetLabel(std::string(cached ? "cached" : "first") + " load and switch-in of " + scene + " vs parsing its " +
                 std::to_string(files.size()) + " files with nlohmann::json; 1 thread");
}

}  // namespace

int main(int argc, char** argv) {
  mp::Assets::setContentRoot(MP_CONTENT_DIR);
  mp::app::registerAllTypes();
  for (const std::string& scene : mp::SceneManager::sceneNames())
    for (bool cached : {false, true})
      benchmark::RegisterBenchmark(("BM_SceneLoadVsParse/" + scene + (cached ? "/cached" : "/first")).c_str(),
                                   [scene, cached](benchmark::State& s) { BM_SceneLoadVsParse(s, scene, cached); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
