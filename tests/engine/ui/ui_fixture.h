/*
 * Takes UI tests from a Placement to a checked result: canvas() makes a root, element() copies the
 * placement into a RectTransform below it, and screenRect() with expectRect() compares the pixels
 * within 0.001. Pointer input goes straight to the UiSystem, which the engine also runs as one of
 * its systems.
 */
#pragma once
// A headless engine with a UI system on an 800 x 600 screen, and builders for
// canvases and elements.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace mp::test {

// Left at its defaults this is a 100 x 100 square in the middle of the parent. The size is the
// real size only while both anchors are equal; otherwise it is added to the span between them.
struct Placement {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0, 0};
  Vec2 size{100, 100};
};

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    Screen::setWindowed(false);
    // Screen is static and some tests change its resolution, so each test sets it again.
    Screen::setResolution(800, 600, false);
    engine.addSystem(&ui);
  }

  SceneObject* canvas(int sortingOrder = 0, const std::string& name = "Canvas") {
    SceneObject* o = engine.createObject(name);
    o->addComponent<RectTransform>();
    o->addComponent<Canvas>()->sortingOrder = sortingOrder;
    return o;
  }

  /// An element with an image (a raycast target) under `parent`.
  SceneObject* element(SceneObject* parent, const std::string& name, const Placement& p, bool withImage = true) {
    SceneObject* o = engine.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = p.anchorMin;
    rt->anchorMax = p.anchorMax;
    rt->pivot = p.pivot;
    rt->anchoredPosition = p.position;
    rt->sizeDelta = p.size;
    if (withImage) o->addComponent<Image>();
    return o;
  }

  static Rect screenRect(SceneObject* o) {
    Rect r;
    // EXPECT is used because ASSERT needs a function returning void. After a failure the caller
    // gets a default Rect.
    EXPECT_TRUE(screenRectOf(*o, r)) << o->name();
    return r;
  }

  void click(Vec2 p, int id = 0) {
    ui.pointer(id, p, true);
    ui.pointer(id, p, false);
    ui.processEvents();
  }
  void clickCentre(SceneObject* o) { click(screenRect(o).center()); }

  // Declared before the engine, which keeps a pointer to it: members are destroyed in reverse
  // order, so the engine goes first.
  UiSystem ui;
  Engine engine;
};

inline void expectRect(const Rect& got, const Rect& want, const std::string& what) {
  constexpr float kTol = 1e-3f;
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
  EXPECT_NEAR(got.width, want.width, kTol) << what;
  EXPECT_NEAR(got.height, want.height, kTol) << what;
}

}  // namespace mp::test
