/*
 * Gives each rendering test a fresh engine with a renderer attached, and static settings put back
 * to their defaults. A test builds its scene with camera() and box(), then either steps the engine
 * itself or calls drawFrame(), which fills `pixels`, `width` and `height`. at() and atWorld() read
 * that copy, so they need a successful drawFrame() first and show the scene as it was then.
 */
#pragma once
// A headless engine with a renderer on a small offscreen screen, and builders
// for a camera and boxes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"

namespace mp::test {

constexpr int kWidth = 160, kHeight = 120;

class RenderFixture : public ::testing::Test {
 protected:
  RenderFixture() : renderer(RendererConfig{true, kWidth, kHeight}) {
    // These settings are static and outlive a test: fog switched on in one would otherwise tint
    // the next.
    RenderSettings::reset();
    QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
    engine.addSystem(&renderer);
  }

  /// The main camera at the origin looking along +Z, clearing to `background`.
  Camera* camera(Color background = Color(0, 0, 1, 1)) {
    SceneObject* o = engine.createObject("Main Camera");
    o->setTag("MainCamera");
    auto* c = o->addComponent<Camera>();
    c->clearFlags = CameraClear::SolidColor;
    c->backgroundColor = background;
    return c;
  }

  MeshRenderer* box(Vec3 at, Color color, MaterialKind kind = MaterialKind::Unlit, int layer = 0) {
    SceneObject* o = engine.createObject("Box");
    o->setPosition(at);
    o->setLayer(layer);
    auto* r = o->addComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Box;
    r->setSharedMaterial(std::make_shared<Material>(kind, color));
    return r;
  }

  /// Draws one frame and reads it back; skips the test when no GL context can be made.
  bool drawFrame() {
    if (!renderer.ensureContext()) return false;
    renderer.setAlwaysDraw(true);
    engine.frame(1.0 / 60);
    return renderer.readLastFrame(pixels, width, height);
  }

  Color at(int x, int y) const {
    // Four bytes per pixel, row 0 at the bottom; x and y must lie inside the frame. Alpha is
    // dropped and returned as 1.
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1);
  }
  Color atWorld(const Camera& cam, Vec3 world) const {
    Vec3 s = cam.worldToScreenPoint(world);
    return at(int(s.x), int(s.y));
  }

  // Declared before the engine so that it is destroyed after it: the engine holds a pointer to it.
  Renderer renderer;
  Engine engine;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper the test body
// would carry on.
#define MP_REQUIRE_GL()                                                                              \
  do {                                                                                               \
    if (!renderer.ensureContext()) GTEST_SKIP() << "no GL context: " << renderer.contextError();     \
  } while (0)

// The default tolerance is about 15 steps of 255. Alpha is not compared.
inline void expectColor(Color got, Color want, const std::string& where, float tol = 0.06f) {
  EXPECT_NEAR(got.r, want.r, tol) << where;
  EXPECT_NEAR(got.g, want.g, tol) << where;
  EXPECT_NEAR(got.b, want.b, tol) << where;
}

}  // namespace mp::test
