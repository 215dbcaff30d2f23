// Renderer cost against bare GL and bare SDL2 in the same run:
//  - a 1280 x 720 offscreen frame of 500 lit objects through the engine, against
//    a plain loop drawing the same meshes with one program (ratio target <= 1.5)
//  - start to first frame drawn, against an SDL2 window with a GL context and
//    one swap (ratio target <= 3)

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_device.h"
#include "engine/render/renderer.h"

namespace mp {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 500;
constexpr int kW = 1280, kH = 720;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void buildScene(Engine& e) {
  SceneObject* cam = e.createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->addComponent<Camera>()->clearFlags = CameraClear::SolidColor;
  cam->setPosition({0, 8, -20});
  cam->setEulerAngles({15, 0, 0});
  SceneObject* sun = e.createObject("Sun");
  sun->addComponent<Light>();
  sun->setEulerAngles({50, 30, 0});
  std::shared_ptr<Material> mats[4];
  for (int i = 0; i < 4; ++i) mats[i] = std::make_shared<Material>(MaterialKind::Lit, Color(0.2f * float(i + 1), 0.5f, 0.7f, 1));
  for (int i = 0; i < kObjects; ++i) {
    SceneObject* o = e.createObject("Obj");
    o->setPosition({float(i % 25) * 2.0f - 24.0f, float((i / 25) % 4), float(i / 25) * 2.0f});
    auto* r = o->addComponent<MeshRenderer>();
    r->primitive = i % 2 ? PrimitiveType::Box : PrimitiveType::Sphere;
    r->setSharedMaterial(mats[i % 4]);
  }
}

const char* kBareVs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=1) in vec3 aNormal;
uniform mat4 uMvp; uniform mat3 uNm; out vec3 vN;
void main() { vN = uNm * aNormal; gl_Position = uMvp * vec4(aPos, 1.0); })";
const char* kBareFs = R"(#version 330 core
in vec3 vN; uniform vec4 uColor; uniform vec3 uSun; out vec4 frag;
void main() { frag = vec4(uColor.rgb * (0.2 + max(dot(normalize(vN), -uSun), 0.0)), 1.0); })";

void BM_Frame500ObjectsAgainstBareGl(benchmark::State& state) {
  Log::setVerbose(false);
  Renderer renderer(RendererConfig{true, kW, kH});
  Engine engine;
  engine.addSystem(&renderer);
  QualitySettings::setQualityLevel(QualitySettings::levelIndex("Fastest"));  // no shadows, no multisampling
  if (!renderer.ensureContext()) {
    state.SkipWithError(("no GL context: " + renderer.contextError()).c_str());
    return;
  }
  renderer.setAlwaysDraw(true);
  buildScene(engine);
  engine.frame(1.0 / 60);  // uploads

  // The bare loop: same meshes, same matrices, one program, its own target.
  detail::Program bare;
  if (!bare.build(kBareVs, kBareFs, "bare")) {
    state.SkipWithError("bare shader");
    return;
  }
  detail::Target target;
  if (!target.make(kW, kH, 1, true)) {
    state.SkipWithError("bare target");
    return;
  }
  auto renderers = MeshRenderer::allRenderers();
  std::vector<Mat4> models;
  std::vector<const Mesh*> meshes;
  std::vector<Color> colors;
  for (auto* r : renderers) {
    models.push_back(r->object().localToWorld());
    meshes.push_back(r->drawnMesh().get());
    colors.push_back(r->sharedMaterial()->color());
  }
  Camera* cam = Camera::main();
  Mat4 vp = cam->projectionMatrix() * cam->viewMatrix();
  detail::RenderDevice uploader;  // binds the engine's own mesh buffers
  auto bareFrame = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, kW, kH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glClearColor(0.2f, 0.3f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    bare.use();
    int mvp = bare.loc("uMvp"), nm = bare.loc("uNm"), col = bare.loc("uColor");
    glUniform3f(bare.loc("uSun"), 0.5f, -0.7f, 0.5f);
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
  long n = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    engine.frame(1.0 / 60);
    glFinish();
    auto t1 = Clock::now();
    bareFrame();
    auto t2 = Clock::now();
    engineTime += seconds(t0, t1);
    bareTime += seconds(t1, t2);
    ++n;
  }
  state.counters["engine_ms"] = engineTime / double(n) * 1e3;
  state.counters["bare_ms"] = bareTime / double(n) * 1e3;
  state.counters["ratio"] = engineTime / bareTime;
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  target.release();
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
}
BENCHMARK(BM_Frame500ObjectsAgainstBareGl)->Unit(benchmark::kMillisecond)->Iterations(60);

// One start: SDL video up, a context, the first frame drawn, everything down again.
// Argument: the quality level in use (the default one, and "Good" with multisampling).
void BM_StartToFirstFrameAgainstBareSdl(benchmark::State& state) {
  Log::setVerbose(false);
  QualitySettings::setQualityLevel(int(state.range(0)));
  double engineTime = 0, bareTime = 0;
  long n = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      Renderer renderer(RendererConfig{true, kW, kH});
      Engine engine;
      engine.addSystem(&renderer);
      renderer.setAlwaysDraw(true);
      if (!renderer.ensureContext()) {
        state.SkipWithError(renderer.contextError().c_str());
        return;
      }
      SceneObject* cam = engine.createObject("Main Camera");
      cam->setTag("MainCamera");
      cam->addComponent<Camera>();
      engine.frame(1.0 / 60);
      glFinish();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    auto t1 = Clock::now();
    {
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
    }
    auto t2 = Clock::now();
    engineTime += seconds(t0, t1);
    bareTime += seconds(t1, t2);
    ++n;
  }
  state.counters["engine_ms"] = engineTime / double(n) * 1e3;
  state.counters["bare_ms"] = bareTime / double(n) * 1e3;
  state.counters["ratio"] = engineTime / bareTime;
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
}
BENCHMARK(BM_StartToFirstFrameAgainstBareSdl)
    ->Arg(QualitySettings::kDefaultLevel)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace mp

BENCHMARK_MAIN();
