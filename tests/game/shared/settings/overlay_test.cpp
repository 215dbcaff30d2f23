// The frame-rate overlays, the light shafts and the lens flare.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/gui.h"
#include "game/run_state/run_state.h"
#include "game/shared/play/pref_keys.h"
#include "game/shared/settings/example_class.h"
#include "game/shared/settings/fps.h"
#include "game/shared/settings/light_shaft.h"
#include "game/shared/settings/register_settings_types.h"
#include "tests/engine/render/render_fixture.h"

namespace game {
namespace {

using namespace mp;

// Gives each overlay test a render fixture with a store of its own. The store belongs to this
// class and is destroyed before the base fixture, so the destructor unbinds Prefs while the store
// still exists.
class OverlayTest : public mp::test::RenderFixture {
 protected:
  OverlayTest() : store(PrefStore::openInMemory()) {
    resetRunState();
    Prefs::bind(store.get());
    // A static local runs its initialiser once per process, so the types are registered a single
    // time although the fixture is built anew for each test.
    static bool registered = (registerSettingsTypes(), true);
    (void)registered;
  }
  ~OverlayTest() override {
    Prefs::bind(nullptr);
    resetRunState();
  }
  std::unique_ptr<PrefStore> store;
};

TEST_F(OverlayTest, TheOverlayExistsOnlyWhenShowFpsIsThreeWhenCreated) {
  for (int stored : {0, 1, 3}) {
    // Stored before the components are added, because they take their decision from the value
    // found when they are created. A 1 counts as off, like 0.
    Prefs::setInt(keys::kShowFps, stored);
    SceneObject* o = engine.createObject("Overlay");
    auto* fps = o->addComponent<FPS>();
    auto* display = o->addComponent<FPSDisplay>();
    engine.frame(1.0 / 60);
    EXPECT_EQ(fps->enabled(), stored == 3);
    EXPECT_EQ(display->enabled(), stored == 3);
    EXPECT_EQ(Gui::labels().size(), stored == 3 ? 2u : 0u) << "drawn from the first frame";
    // The overlay is removed and a frame run, so its labels are not counted in the next round.
    engine.destroy(o);
    engine.frame(1.0 / 60);
  }
}

// The average starts at 0, and the counts fit closing a tenth of the gap per frame: 1 - 0.9^21 is
// 0.891, just short of nine tenths, and 1 - 0.9^22 is 0.902, just past it.
TEST_F(OverlayTest, TheAverageReachesNinetyPercentOfANewFrameTimeAfterTwentyTwoFrames) {
  Prefs::setInt(keys::kShowFps, 3);
  auto* fps = engine.createObject("Overlay")->addComponent<FPS>();
  const double dt = 1.0 / 60;
  for (int i = 0; i < 21; ++i) engine.frame(dt);
  EXPECT_LT(fps->deltaTime, 0.9 * dt);
  engine.frame(dt);
  EXPECT_GE(fps->deltaTime, 0.9 * dt);
  // After 200 more frames the remaining gap is too small to show, so the text gives the true frame
  // time.
  for (int i = 0; i < 200; ++i) engine.frame(dt);
  EXPECT_EQ(frameRateText(fps->deltaTime), "16.7 ms (60 fps)");
}

TEST_F(OverlayTest, LabelsAt720PixelsHigh) {
  Prefs::setInt(keys::kShowFps, 3);
  Screen::setResolution(1280, 720, false);
  engine.frame(1.0 / 60);  // the screen size takes effect
  SceneObject* o = engine.createObject("Overlay");
  auto* fps = o->addComponent<FPS>();
  fps->color = Color(1, 0, 0, 1);
  o->addComponent<FPSDisplay>();
  engine.frame(1.0 / 60);
  ASSERT_EQ(Gui::labels().size(), 2u);
  // Rows follow the order in which the components were added: FPS with the red set above, then
  // FPSDisplay in black. The loop matches labels by index, so swapping the two components would
  // break it.
  struct Case {
    float height;
    int fontSize;
    TextAnchor anchor;
    Color color;
  } cases[] = {
      {48, 48, TextAnchor::UpperLeft, Color(1, 0, 0, 1)},
      {14, 24, TextAnchor::UpperCenter, Color(0, 0, 0, 1)},
  };
  for (size_t i = 0; i < 2; ++i) {
    const GuiLabel& l = Gui::labels()[i];
    EXPECT_EQ(l.rect.x, 0);
    EXPECT_EQ(l.rect.y, 0);
    EXPECT_EQ(l.rect.width, 1280);
    EXPECT_EQ(l.rect.height, cases[i].height);
    EXPECT_EQ(l.style.fontSize, cases[i].fontSize);
    EXPECT_EQ(l.style.alignment, cases[i].anchor);
    EXPECT_EQ(l.style.color, cases[i].color);
  }
  EXPECT_EQ(frameRateText(0.02f), "20.0 ms (50 fps)");
  // 1 / 0.0123 is about 81.3, shown as 81.
  EXPECT_EQ(frameRateText(0.0123f), "12.3 ms (81 fps)");
}

class ShaftTest : public OverlayTest {
 protected:
  // Builds a box whose tint is half grey with the given alpha and puts a LightShaft on it. The
  // grey matters, because a test checks that the tint turns white.
  LightShaft* shaft(Vec3 at, float alpha) {
    MeshRenderer* r = box(at, Color(1, 1, 0, 1));
    r->material()->setColor("_TintColor", Color(0.5f, 0.5f, 0.5f, alpha));
    return r->object().addComponent<LightShaft>();
  }
  float alpha(LightShaft* s) { return s->mr.get()->material()->getColor("_TintColor").a; }
};

// A distance equal to the start distance counts as near, so the shaft fades out. Each 0.02 s frame
// takes 30 * 0.02 = 0.6 off the alpha: 1, 0.4, -0.2. The last step is not clamped at 0, and once
// below it the alpha no longer changes.
TEST_F(ShaftTest, AShaftAtExactlyItsStartDistanceFadesOutByUnclampedSteps) {
  camera();
  LightShaft* s = shaft({0, 0, 100}, 1);
  engine.frame(1.0 / 60);  // finds its renderer and, at the end of the frame, the camera
  ASSERT_TRUE(s->canCompute);
  engine.frame(0.02);
  EXPECT_FLOAT_EQ(s->distance, 100);
  EXPECT_NEAR(alpha(s), 1 - 30 * 0.02f, 1e-5f);
  EXPECT_EQ(s->mr.get()->material()->getColor("_TintColor").r, 1) << "the tint turns white at the first change";
  engine.frame(0.02);
  EXPECT_NEAR(alpha(s), 1 - 2 * 0.6f, 1e-5f) << "one step below 0";
  engine.frame(0.02);
  EXPECT_NEAR(alpha(s), -0.2f, 1e-5f) << "where it stays";
}

TEST_F(ShaftTest, AShaftOutOfViewKeepsItsAlphaAndTheMainCameraWinsOverSetTarget) {
  Camera* cam = camera();
  LightShaft* s = shaft({0, 0, 150}, 0.5f);
  SceneObject* manager = engine.createObject("Manager");
  auto* m = manager->addComponent<LightManager>();
  m->lighShaft = {s};
  engine.frame(1.0 / 60);
  SceneObject* near = engine.createObject("Near");
  // This target is 10 m from the shaft, near enough to fade it out. The alpha rising from 0.5 to
  // 1.1 therefore shows that the camera's 150 m was used, and that fading in is not clamped at 1
  // either.
  near->setPosition({0, 0, 140});
  m->SetTarget(near);
  EXPECT_EQ(s->target.get(), near);
  engine.frame(0.02);
  EXPECT_EQ(s->target.get(), &cam->object()) << "the main camera replaces the given target";
  EXPECT_NEAR(alpha(s), 0.5f + 0.6f, 1e-5f) << "150 m is beyond the start distance: fades in";

  cam->object().setEulerAngles({0, 180, 0});
  engine.frame(0.02);
  ASSERT_FALSE(s->canCompute);
  float kept = alpha(s);
  // Moves the camera to 50 m while it still looks away. At that distance a working shaft would
  // fade out, so an unchanged alpha shows that it is idle.
  cam->object().setPosition({0, 0, 100});
  for (int i = 0; i < 5; ++i) engine.frame(0.02);
  EXPECT_FLOAT_EQ(alpha(s), kept) << "no work while no camera sees it";
}

// The flare switches off its own renderer, so it must still notice coming back into view while
// that renderer is not drawn; the last turn of the camera checks this.
TEST_F(ShaftTest, TheFlareSwitchesItsRendererOffOutOfViewAndBackOnInView) {
  Camera* cam = camera();
  MeshRenderer* r = box({0, 0, 10}, Color(1, 1, 1, 1));
  auto* flare = r->object().addComponent<CenterLensFlare>();
  engine.frame(1.0 / 60);
  EXPECT_TRUE(flare->visible);
  cam->object().setEulerAngles({0, 180, 0});
  engine.frame(1.0 / 60);
  EXPECT_FALSE(flare->visible);
  EXPECT_FALSE(r->enabled());
  cam->object().setEulerAngles({0, 0, 0});
  engine.frame(1.0 / 60);
  EXPECT_TRUE(flare->visible);
  EXPECT_TRUE(r->enabled());
}

TEST_F(OverlayTest, TheSceneViewAidIsDrawnOnlyInDeveloperRunsAtTheNearPlane) {
  for (bool developer : {false, true}) {
    // The switch is static and is set before the component is added, so each round creates its aid
    // under the value being tested.
    ExampleClass::sceneView = developer;
    Camera* cam = camera();
    // Moved off the origin, so an aid left at the world's origin would fail the position checks
    // below.
    cam->object().setPosition({3, 1, 0});
    auto* aid = cam->object().addComponent<ExampleClass>();
    engine.frame(1.0 / 60);
    // Has to be an ASSERT, because the developer branch dereferences the aid.
    ASSERT_EQ(aid->aid() != nullptr, developer);
    if (developer) {
      Vec3 at = cam->worldToScreenPoint(aid->aid()->position());
      EXPECT_NEAR(at.x, 100, 0.5f);
      EXPECT_NEAR(at.y, 100, 0.5f);
      // The third coordinate is the depth in front of the camera, so this puts the aid on the near
      // plane.
      EXPECT_NEAR(at.z, cam->nearClipPlane, 1e-3f);
      // Extents are half the size of the bounds, so they are compared with a radius.
      EXPECT_TRUE(aid->aid()->getComponent<MeshRenderer>()->worldBounds().extents().x <= ExampleClass::kRadius + 1e-3f);
    }
    // The aid's component goes with its camera, so the next round starts with a new camera and a
    // new component.
    engine.destroy(&cam->object());
    engine.frame(1.0 / 60);
  }
}

}  // namespace
}  // namespace game
