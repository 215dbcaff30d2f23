// Renderer costs against bare GL and bare SDL2, measured in the same run. GL is
// Mesa's software rasteriser here, so frame times depend on the cores it may
// use: every figure reports "cores" (the CPUs this process may run on).
// Engine and baseline alternate which goes first, so caches and the driver's
// state favour neither.
//  - a 1280 x 720 offscreen frame of 500 lit objects at the default level,
//    against a plain loop drawing the same meshes with one program (goal <= 1.5)
//  - the test street (bench/render/street_scene.h) at 250, 1,000 and 5,000
//    objects, by day and at night, at the default level, against a bare loop
//    drawing the same geometry merged into one mesh per material with a lit
//    program (sun, ambient and the same point and spot lights, no shadows, sky
//    or edge smoothing): draw calls and ms per frame for each
//  - the street at night with the bloom effect on its camera against the same
//    frame without it (the effect's own cost, at the default level and at 3)
//  - heap allocations of a steady frame of the street, headless without
//    drawing and drawn (goal: 0 in the engine's own code)
//  - start to first frame drawn, against an SDL2 window with a GL context and
//    one swap (goal <= 2)
//  - the 500 objects again with the camera moving every frame, as while
//    driving (goal <= 1.5): the shadow map of still casters is kept
//  - the end of a shown frame: presenting with edge smoothing against a plain
//    present, and the smoothing pass then a plain present
// Counters: "engine_ms", "baseline_ms", "ratio", "goal", "draws", "cores"; the 500-object
// rows also "shadow_maps", shadow maps drawn afresh per engine frame.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <epoxy/gl.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <new>

#include "bench/render/bare_scene.h"
#include "bench/render/street_scene.h"
#include "kits/effects/bloom.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_device.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"

namespace {
std::atomic<long> gAllocs{0};
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Counts heap allocations; forwards to the C allocator.
void* operator new(std::size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace mp {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1280, kH = 720;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
int cores() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Engine and bare frames in alternating order; both end with glFinish.
template <class Engine_, class Bare>
void alternate(benchmark::State& state, Engine_&& engineFrame, Bare&& bareFrame, double& engineTime, double& bareTime) {
  long n = 0;
  for (auto _ : state) {
    bool engineFirst = n % 2 == 0;
    for (int side = 0; side < 2; ++side) {
      bool engineNow = (side == 0) == engineFirst;
      auto t0 = Clock::now();
      if (engineNow) engineFrame();
      else bareFrame();
      auto t1 = Clock::now();
      (engineNow ? engineTime : bareTime) += seconds(t0, t1);
    }
    ++n;
  }
  engineTime /= double(n);
  bareTime /= double(n);
}

// An engine drawing offscreen at kW x kH and the default level, every frame;
// without a GL context the benchmark is skipped and `ok` is false.
struct OffscreenEngine {
  bool settled = settle();
  Renderer renderer{RendererConfig{true, kW, kH}};
  Engine engine;
  bool ok = false;
  explicit OffscreenEngine(benchmark::State& state) {
    engine.addSystem(&renderer);
    ok = renderer.ensureContext();
    if (!ok) state.SkipWithError(("no GL context: " + renderer.contextError()).c_str());
    renderer.setAlwaysDraw(true);
  }
  static bool settle() {
    Log::setVerbose(false);
    QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
    RenderSettings::reset();
    return true;
  }
};

void BM_StreetFrameAgainstBareMergedGl(benchmark::State& state) {
  OffscreenEngine run(state);
  if (!run.ok) return;
  Renderer& renderer = run.renderer;
  Engine& engine = run.engine;
  bench::StreetInfo info = bench::buildStreet(engine, {state.range(1) != 0, int(state.range(0))});
  for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60);  // uploads, programs
  bench::BareScene bare(kW, kH);
  if (!bare.build()) {
    state.SkipWithError("bare program or target");
    return;
  }
  bare.frame();
  double engineTime = 0, bareTime = 0;
  alternate(
      state, [&] {
        engine.frame(1.0 / 60);
        glFinish();
      },
      [&] { bare.frame(); }, engineTime, bareTime);
  state.counters["objects"] = info.renderers;
  state.counters["lights"] = info.lights;
  state.counters["engine_ms"] = engineTime * 1e3;
  state.counters["baseline_ms"] = bareTime * 1e3;
  state.counters["ratio"] = engineTime / bareTime;
  state.counters["draws"] = renderer.stats().drawCalls;
  state.counters["baseline_draws"] = double(bare.merged.size());
  state.counters["cores"] = cores();
  state.SetLabel(fmt::format("offscreen street frame vs bare GL drawing the same scene merged; driver on {} cores", cores()));
  bare.target.release();
}
BENCHMARK(BM_StreetFrameAgainstBareMergedGl)
    ->ArgNames({"objects", "night"})
    ->Args({250, 0})
    ->Args({250, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void buildGrid(Engine& e) {
  SceneObject* cam = e.createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->addComponent<Camera>()->clearFlags = CameraClear::SolidColor;
  cam->setPosition({0, 8, -20});
  cam->setEulerAngles({15, 0, 0});
  SceneObject* sun = e.createObject("Sun");
  sun->addComponent<Light>()->shadows = LightShadows::Soft;
  sun->setEulerAngles({50, 30, 0});
  std::shared_ptr<Material> mats[4];
  for (int i = 0; i < 4; ++i) mats[i] = std::make_shared<Material>(MaterialKind::Lit, Color(0.2f * float(i + 1), 0.5f, 0.7f, 1));
  for (int i = 0; i < 500; ++i) {
    SceneObject* o = e.createObject("Obj");
    o->setPosition({float(i % 25) * 2.0f - 24.0f, float((i / 25) % 4), float(i / 25) * 2.0f});
    auto* r = o->addComponent<MeshRenderer>();
    r->primitive = i % 2 ? PrimitiveType::Box : PrimitiveType::Sphere;
    r->setSharedMaterial(mats[i % 4]);
  }
}

// Bloom's cost: the same street frame with and without the effect, alternating.
void BM_BloomAgainstTheSameFrameWithout(benchmark::State& state) {
  Log::setVerbose(false);
  RenderSettings::reset();
  QualitySettings::setQualityLevel(int(state.range(0)));
  Renderer renderer(RendererConfig{true, kW, kH});
  Engine engine;
  engine.addSystem(&renderer);
  if (!renderer.ensureContext()) {
    state.SkipWithError(("no GL context: " + renderer.contextError()).c_str());
    return;
  }
  renderer.setAlwaysDraw(true);
  bench::buildStreet(engine, {true, 250});
  Bloom* bloom = Camera::main()->object().addComponent<Bloom>();
  for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60);
  double with = 0, without = 0;
  alternate(
      state, [&] {
        bloom->setEnabled(true);
        engine.frame(1.0 / 60);
        glFinish();
      },
      [&] {
        bloom->setEnabled(false);
        engine.frame(1.0 / 60);
        glFinish();
      },
      with, without);
  state.counters["engine_ms"] = with * 1e3;
  state.counters["baseline_ms"] = without * 1e3;
  state.counters["bloom_ms"] = (with - without) * 1e3;
  state.counters["ratio"] = with / without;
  state.counters["cores"] = cores();
  state.SetLabel(fmt::format("offscreen level frame with bloom vs the same frame without; driver on {} cores", cores()));
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
}
BENCHMARK(BM_BloomAgainstTheSameFrameWithout)
    ->ArgName("quality")
    ->Arg(QualitySettings::kDefaultLevel)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The same 500 meshes drawn one by one by the baseline, as before batching.
// With `moving`, the camera slides a little every frame on both sides, as it
// does while driving: nothing drawn the frame before (shadow maps) is kept.
void frame500(benchmark::State& state, bool moving) {
  Log::setVerbose(false);
  RenderSettings::reset();
  QualitySettings::setQualityLevel(int(state.range(0)));
  Renderer renderer(RendererConfig{true, kW, kH});
  Engine engine;
  engine.addSystem(&renderer);
  if (!renderer.ensureContext()) {
    state.SkipWithError(("no GL context: " + renderer.contextError()).c_str());
    return;
  }
  renderer.setAlwaysDraw(true);
  buildGrid(engine);
  for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60);
  detail::Program bare;
  detail::Target target;
  if (!bare.build(bench::kBareVs, bench::kBareFs, "bare") || !target.make(kW, kH, 1, true)) {
    state.SkipWithError("bare program or target");
    return;
  }
  std::vector<Mat4> models;
  std::vector<const Mesh*> meshes;
  std::vector<Color> colors;
  for (auto* r : MeshRenderer::allRenderers()) {
    models.push_back(r->object().localToWorld());
    meshes.push_back(r->drawnMesh().get());
    colors.push_back(r->sharedMaterial()->color());
  }
  Camera* cam = Camera::main();
  Mat4 vp = cam->projectionMatrix() * cam->viewMatrix();
  long frameNo = 0;
  auto step = [&] {  // both sides draw the frame of the camera where it is now
    if (!moving) return;
    ++frameNo;
    cam->object().setPosition({float(frameNo % 40) * 0.05f, 8, -20});
    vp = cam->projectionMatrix() * cam->viewMatrix();
  };
  detail::RenderDevice uploader;
  const char* vs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=1) in vec3 aNormal;
uniform mat4 uMvp; uniform mat3 uNm; out vec3 vN;
void main() { vN = uNm * aNormal; gl_Position = uMvp * vec4(aPos, 1.0); })";
  const char* fs = R"(#version 330 core
in vec3 vN; uniform vec4 uColor; uniform vec3 uSun; out vec4 frag;
void main() { frag = vec4(uColor.rgb * (0.2 + max(dot(normalize(vN), -uSun), 0.0)), 1.0); })";
  detail::Program simple;
  if (!simple.build(vs, fs, "simple")) {
    state.SkipWithError("bare shader");
    return;
  }
  auto bareFrame = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, kW, kH);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glClearColor(0.2f, 0.3f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    simple.use();
    int mvp = simple.loc("uMvp"), nm = simple.loc("uNm"), col = simple.loc("uColor");
    glUniform3f(simple.loc("uSun"), 0.5f, -0.7f, 0.5f);
    for (size_t i = 0; i < models.size(); ++i) {
      glUniformMatrix4fv(mvp, 1, GL_FALSE, glm::value_ptr(vp * models[i]));
      glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(models[i])));
      glUniformMatrix3fv(nm, 1, GL_FALSE, glm::value_ptr(n));
      glUniform4f(col, colors[i].r, colors[i].g, colors[i].b, 1);
      uploader.bindMesh(*meshes[i]);
      glDrawElements(GL_TRIANGLES, GLsizei(meshes[i]->indices().size()), GL_UNSIGNED_INT, nullptr);
    }
    glFinish();
  };
  double engineTime = 0, bareTime = 0;
  long maps = 0, engineFrames = 0;
  alternate(
      state, [&] {
        step();
        engine.frame(1.0 / 60);
        glFinish();
        maps += renderer.stats().shadowMapsDrawn;
        ++engineFrames;
      },
      [&] {
        step();
        bareFrame();
      },
      engineTime, bareTime);
  state.counters["engine_ms"] = engineTime * 1e3;
  state.counters["baseline_ms"] = bareTime * 1e3;
  state.counters["ratio"] = engineTime / bareTime;
  state.counters["goal"] = 1.5;
  state.counters["draws"] = renderer.stats().drawCalls;
  state.counters["shadow_maps"] = double(maps) / double(std::max(engineFrames, 1L));
  state.counters["cores"] = cores();
  state.SetLabel(fmt::format("offscreen frame of 500 lit objects{} vs bare GL drawing them; driver on {} cores",
                             moving ? ", camera moving every frame" : "", cores()));
  target.release();
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
}
void BM_Frame500ObjectsAgainstBareGl(benchmark::State& state) { frame500(state, false); }
void BM_Frame500ObjectsMovingCameraAgainstBareGl(benchmark::State& state) { frame500(state, true); }
BENCHMARK(BM_Frame500ObjectsMovingCameraAgainstBareGl)->ArgName("quality")->Arg(QualitySettings::kDefaultLevel)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_Frame500ObjectsAgainstBareGl)->ArgName("quality")->Arg(0)->Arg(1)->Arg(QualitySettings::kDefaultLevel)->Unit(benchmark::kMillisecond)->Iterations(60);

// The end of a frame a window shows, on a drawn street frame: presenting with
// edge smoothing (what every level does now) against a plain present, and the
// smoothing pass followed by a plain present (how a shown frame was smoothed
// before). Each is one call and glFinish, alternated.
void BM_SmoothedPresentAgainstPlain(benchmark::State& state) {
  OffscreenEngine run(state);
  if (!run.ok) return;
  bench::buildStreet(run.engine, {false, 250});
  for (int i = 0; i < 3; ++i) run.engine.frame(1.0 / 60);
  std::vector<uint8_t> street;
  int w = 0, h = 0;
  if (!run.renderer.readLastFrame(street, w, h)) {
    state.SkipWithError("the street frame could not be read");
    return;
  }
  detail::RenderDevice dev;
  std::string error;
  if (!dev.init(error) || !dev.beginFrame(w, h)) {
    state.SkipWithError(("a device of its own: " + error).c_str());
    return;
  }
  glBindTexture(GL_TEXTURE_2D, dev.finalTarget().color);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, street.data());
  auto timed = [](auto&& f) {
    auto t0 = Clock::now();
    f();
    glFinish();
    return seconds(t0, Clock::now());
  };
  double smoothed = 0, plain = 0, passThenPlain = 0;
  long n = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) switch ((k + n) % 3) {
        case 0: smoothed += timed([&] { dev.present(w, h, true); }); break;
        case 1: plain += timed([&] { dev.present(w, h, false); }); break;
        default: passThenPlain += timed([&] {
            dev.endScene({}, true);
            dev.present(w, h, false);
          });
      }
    ++n;
  }
  state.counters["engine_ms"] = smoothed / double(n) * 1e3;
  state.counters["baseline_ms"] = plain / double(n) * 1e3;
  state.counters["pass_then_present_ms"] = passThenPlain / double(n) * 1e3;
  state.counters["ratio"] = smoothed / plain;
  state.counters["cores"] = cores();
  state.SetLabel(fmt::format("{} x {} street frame shown with edge smoothing vs a plain present (pass then present: {:.2f} ms); "
                             "driver on {} cores", w, h, passThenPlain / double(n) * 1e3, cores()));
}
BENCHMARK(BM_SmoothedPresentAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(60);

// Allocations of steady frames of the street: headless frames that draw
// nothing, then drawn frames.
void BM_SteadyFrameAllocations(benchmark::State& state) {
  Log::setVerbose(false);
  RenderSettings::reset();
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
  Renderer renderer(RendererConfig{true, kW, kH});
  Engine engine;
  engine.addSystem(&renderer);
  if (!renderer.ensureContext()) {
    state.SkipWithError(("no GL context: " + renderer.contextError()).c_str());
    return;
  }
  bool drawn = state.range(0) != 0;
  renderer.setAlwaysDraw(drawn);
  bench::buildStreet(engine, {false, 250});
  for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60);
  long allocs = 0, frames = 0;
  for (auto _ : state) {
    long before = gAllocs.load();  // the frame alone: the benchmark's own loop allocates too
    engine.frame(1.0 / 60);
    allocs += gAllocs.load() - before;
    ++frames;
  }
  state.counters["allocs"] = double(allocs) / double(frames);
  state.counters["value"] = double(allocs) / double(frames);
  state.counters["goal"] = 0;
  state.counters["cores"] = cores();
  state.SetLabel(fmt::format("operator new calls of a steady street frame, {} (the GL driver's mallocs are not counted here; "
                             "bench/frame counts them); driver on {} cores",
                             drawn ? "drawn offscreen" : "headless", cores()));
}
BENCHMARK(BM_SteadyFrameAllocations)->ArgName("drawn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// One start: SDL video up, a context, the first frame drawn, everything down
// again; engine and bare starts alternate which goes first.
// Argument: the quality level in use (the default one, "Good" with multisampling, and the best).
void BM_StartToFirstFrameAgainstBareSdl(benchmark::State& state) {
  Log::setVerbose(false);
  QualitySettings::setQualityLevel(int(state.range(0)));
  bool failed = false;
  auto engineStart = [&] {
    {
      Renderer renderer(RendererConfig{true, kW, kH});
      Engine engine;
      engine.addSystem(&renderer);
      renderer.setAlwaysDraw(true);
      if (!renderer.ensureContext()) {
        state.SkipWithError(renderer.contextError().c_str());
        failed = true;
        return;
      }
      SceneObject* cam = engine.createObject("Main Camera");
      cam->setTag("MainCamera");
      cam->addComponent<Camera>();
      engine.frame(1.0 / 60);
      glFinish();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  };
  auto bareStart = [&] {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* w = SDL_CreateWindow("bare", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext c = SDL_GL_CreateContext(w);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
    glFinish();
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  };
  double engineTime = 0, bareTime = 0;
  alternate(state, engineStart, bareStart, engineTime, bareTime);
  if (failed) return;
  state.counters["engine_ms"] = engineTime * 1e3;
  state.counters["baseline_ms"] = bareTime * 1e3;
  state.counters["ratio"] = engineTime / bareTime;
  state.counters["goal"] = 2;
  state.counters["cores"] = cores();
  state.SetLabel(fmt::format("start to first frame in-process (window, context, shaders, a lit scene) vs bare SDL2 + GL; "
                             "alternated; driver on {} cores", cores()));
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
}
BENCHMARK(BM_StartToFirstFrameAgainstBareSdl)
    ->Arg(QualitySettings::kDefaultLevel)
    ->Arg(3)
    ->Arg(QualitySettings::kLevelCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace mp

BENCHMARK_MAIN();
