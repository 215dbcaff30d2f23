#pragma once
// The bare side of the renderer benchmarks: the running scene's geometry merged
// in world space, one mesh per material, drawn with one lit program (sun,
// ambient, up to 16 point lights; no shadows, sky or edge smoothing) and no
// engine in between. Needs a current GL context.

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_device.h"
#include "engine/render/render_settings.h"

namespace mp::bench {

extern const char* const kBareVs;
extern const char* const kBareFs;

inline Vec3 lin(Color c) { return glm::pow(Vec3(c.r, c.g, c.b), Vec3(2.2f)); }

// The bare side: the scene's geometry merged in world space, one mesh per
// material, drawn with one program and no engine in between.
struct BareScene {
  BareScene(int w, int h) : width(w), height(h) {}
  int width, height;
  detail::Program program;
  detail::Target target;
  std::vector<std::pair<Color, std::shared_ptr<Mesh>>> merged;
  Mat4 viewProj{1};
  std::vector<Vec4> lightPos, lightCol;
  Vec3 sunDir{0, -1, 0}, sunColor{0}, ambient{0};
  detail::RenderDevice uploader;  // binds mesh buffers as the engine's device does

  /// Merges every renderer of the running scene (with `liveOnly`, the enabled
  /// ones in active objects only); the main camera's view and the lights as they are now.
  bool build(bool liveOnly = false) {
    if (!program.build(kBareVs, kBareFs, "bare") || !target.make(width, height, 1, true)) return false;
    std::map<Material*, std::pair<std::vector<Vertex>, std::vector<uint32_t>>> byMat;
    static Material fallback(MaterialKind::Lit, Color(1, 0, 1, 1));
    std::vector<MeshRenderer*> renderers;
    if (liveOnly) {
      for (auto& ref : MeshRenderer::liveRenderers())
        if (MeshRenderer* r = ref.get()) renderers.push_back(r);
    } else {
      renderers = MeshRenderer::allRenderers();
    }
    for (MeshRenderer* r : renderers) {
      auto mesh = r->drawnMesh();
      if (!mesh) continue;
      Mat4 m = r->object().localToWorld();
      glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
      bool flip = glm::determinant(glm::mat3(m)) < 0;
      for (int s = 0; s < mesh->submeshCount(); ++s) {
        SubMesh sub = mesh->submesh(s);
        Material* mat = size_t(s) < r->materials.size() && r->materials[size_t(s)].ptr ? r->materials[size_t(s)].ptr.get()
                        : size_t(s) < mesh->materials.size() ? mesh->materials[size_t(s)].get()
                                                              : &fallback;
        auto& [vs, is] = byMat[mat];
        for (uint32_t i = sub.firstIndex; i < sub.firstIndex + sub.indexCount; i += 3)
          for (int k : {0, flip ? 2 : 1, flip ? 1 : 2}) {
            Vertex v = mesh->vertices()[mesh->indices()[i + uint32_t(k)]];
            v.position = Vec3(m * Vec4(v.position, 1));
            v.normal = glm::normalize(nm * v.normal);
            is.push_back(uint32_t(vs.size()));
            vs.push_back(v);
          }
      }
    }
    for (auto& [mat, geo] : byMat) merged.push_back({mat->color(), std::make_shared<Mesh>(geo.first, geo.second)});
    Camera* cam = Camera::main();
    viewProj = cam->projectionMatrix() * cam->viewMatrix();
    for (Light* l : Light::allLights()) {
      if (l->type == LightType::Directional) continue;
      if (lightPos.size() == 16) break;
      lightPos.push_back(Vec4(l->object().position(), l->range));
      lightCol.push_back(Vec4(lin(l->color) * l->intensity, 1));
    }
    if (Light* sun = Light::sun()) {
      sunDir = glm::normalize(sun->object().forward());
      sunColor = lin(sun->color) * sun->intensity;
    }
    ambient = lin(RenderSettings::ambientLight);
    return true;
  }
  /// The main camera's view as it is now (a moving camera: call before each frame).
  void follow() {
    if (Camera* cam = Camera::main()) viewProj = cam->projectionMatrix() * cam->viewMatrix();
  }
  void frame() {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glClearColor(0.3f, 0.5f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program.use();
    glUniformMatrix4fv(program.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(program.loc("uSun"), 1, glm::value_ptr(sunDir));
    glUniform3fv(program.loc("uSunColor"), 1, glm::value_ptr(sunColor));
    glUniform3fv(program.loc("uAmbient"), 1, glm::value_ptr(ambient));
    glUniform1i(program.loc("uCount"), int(lightPos.size()));
    if (!lightPos.empty()) {
      glUniform4fv(program.loc("uPos"), GLsizei(lightPos.size()), glm::value_ptr(lightPos[0]));
      glUniform4fv(program.loc("uCol"), GLsizei(lightCol.size()), glm::value_ptr(lightCol[0]));
    }
    int col = program.loc("uColor");
    for (auto& [c, mesh] : merged) {
      glUniform4f(col, c.r, c.g, c.b, c.a);
      uploader.bindMesh(*mesh);
      glDrawElements(GL_TRIANGLES, GLsizei(mesh->indices().size()), GL_UNSIGNED_INT, nullptr);
    }
    glFinish();
  }
};


}  // namespace mp::bench
