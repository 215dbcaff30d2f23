// Visibility callbacks: they run in the render step, headless too.

#include "tests/engine/render/render_fixture.h"

namespace mp::test {
namespace {

// Counts the callbacks, so a test can tell a repeated report from a single one. Its presence also
// matters: headless frames that draw nothing test only renderers with a behaviour on their object.
struct Watcher : Behaviour {
  int shown = 0, hidden = 0;
  void onBecameVisible() override { ++shown; }
  void onBecameInvisible() override { ++hidden; }
};

using VisibilityTest = RenderFixture;

// No GL is required: the callbacks come from the render step, which runs even when nothing is
// drawn. A new renderer counts as hidden, so its first frame in view is already a change.
TEST_F(VisibilityTest, CallbacksFireWhenTheCameraTurnsAwayAndBack) {
  Camera* cam = camera();
  MeshRenderer* r = box({0, 0, 10}, Color(1, 1, 1, 1));
  auto* w = r->object().addComponent<Watcher>();
  engine.frame(1.0 / 60);
  EXPECT_EQ(w->shown, 1);
  EXPECT_TRUE(r->isVisible());
  engine.frame(1.0 / 60);
  EXPECT_EQ(w->shown, 1) << "only changes are reported";

  cam->object().setEulerAngles({0, 180, 0});
  engine.frame(1.0 / 60);
  EXPECT_EQ(w->hidden, 1);
  EXPECT_FALSE(r->isVisible());

  cam->object().setEulerAngles({0, 0, 0});
  engine.frame(1.0 / 60);
  EXPECT_EQ(w->shown, 2);
}

TEST_F(VisibilityTest, SeenByAnyCameraCountsAsVisible) {
  Camera* main = camera();
  SceneObject* second = engine.createObject("Mirror");
  second->addComponent<Camera>();
  // Turned round to look along -Z, where the box is; the main camera looks along +Z.
  second->setEulerAngles({0, 180, 0});
  MeshRenderer* behind = box({0, 0, -10}, Color(1, 1, 1, 1));
  auto* w = behind->object().addComponent<Watcher>();
  engine.frame(1.0 / 60);
  EXPECT_EQ(w->shown, 1) << "behind the main camera, in front of the second";
  // The only camera that sees the box is gone, so the next frame has to report it hidden.
  second->setActive(false);
  engine.frame(1.0 / 60);
  EXPECT_EQ(w->hidden, 1);
  (void)main;
}

TEST_F(VisibilityTest, SwitchingTheRendererOffReportsItInvisible) {
  camera();
  MeshRenderer* r = box({0, 0, 10}, Color(1, 1, 1, 1));
  auto* w = r->object().addComponent<Watcher>();
  engine.frame(1.0 / 60);
  r->setEnabled(false);
  // The change is reported in the render step, so a frame has to run before the count is read.
  engine.frame(1.0 / 60);
  EXPECT_EQ(w->hidden, 1);
  r->setEnabled(true);
  engine.frame(1.0 / 60);
  EXPECT_EQ(w->shown, 2);
}

// The count of visible renderers follows the set that is tested: 1, then 2 with a second listener,
// 3 with a third, 2 after one is switched off and 1 after one is destroyed.
TEST_F(VisibilityTest, HeadlessFramesThatDrawNothingSkipRenderersNobodyListensTo) {
  camera();
  MeshRenderer* quiet = box({0, 0, 10}, Color(1, 1, 1, 1));
  MeshRenderer* heard = box({2, 0, 10}, Color(1, 1, 1, 1));
  auto* w = heard->object().addComponent<Watcher>();
  engine.frame(1.0 / 60);
  EXPECT_EQ(renderer.stats().visible, 1) << "only the renderer with a behaviour is tested";
  EXPECT_EQ(w->shown, 1);
  // In view, yet false: without a behaviour on its object it was never tested.
  EXPECT_FALSE(quiet->isVisible());
  // A listener that joins later is heard from the next frame.
  auto* late = quiet->object().addComponent<Watcher>();
  engine.frame(1.0 / 60);
  EXPECT_EQ(late->shown, 1);
  EXPECT_EQ(renderer.stats().visible, 2);
  // Steady frames keep the list they found; joining, leaving and dying renderers change it.
  engine.frame(1.0 / 60);
  EXPECT_EQ(renderer.stats().visible, 2);
  MeshRenderer* added = box({-2, 0, 10}, Color(1, 1, 1, 1));
  auto* third = added->object().addComponent<Watcher>();
  engine.frame(1.0 / 60);
  EXPECT_EQ(third->shown, 1);
  EXPECT_EQ(renderer.stats().visible, 3);
  quiet->setEnabled(false);
  engine.frame(1.0 / 60);
  EXPECT_EQ(late->hidden, 1);
  EXPECT_EQ(renderer.stats().visible, 2);
  // `w` goes with this object and must not be read from here on.
  engine.destroy(&heard->object());
  engine.frame(1.0 / 60);
  engine.frame(1.0 / 60);
  EXPECT_EQ(renderer.stats().visible, 1);
  // Rebuilding the list must not report a renderer again whose visibility did not change.
  EXPECT_EQ(third->shown, 1);
}

TEST_F(VisibilityTest, CullingMaskAndLayerDistanceHideFromACamera) {
  Camera* cam = camera();
  MeshRenderer* r = box({0, 0, 50}, Color(1, 1, 1, 1), MaterialKind::Unlit, 9);
  r->object().addComponent<Watcher>();  // headless frames that draw nothing test only what someone hears of
  engine.frame(1.0 / 60);
  EXPECT_TRUE(r->isVisible());
  // All bits set except bit 9, the box's layer; -1 below sets every bit again.
  cam->cullingMask = ~(1 << 9);
  engine.frame(1.0 / 60);
  EXPECT_FALSE(r->isVisible()) << "layer 9 left out of the mask";
  cam->cullingMask = -1;
  // One entry for each of the 32 layers. The box at 50 m is out of reach at 40 m.
  cam->setLayerCullDistances(std::vector<float>(32, 40.0f));
  engine.frame(1.0 / 60);
  EXPECT_FALSE(r->isVisible()) << "beyond 40 m on its layer";
  QualitySettings::setQualityLevel(0);  // lower quality shortens layer distances further
  cam->setLayerCullDistances(std::vector<float>(32, 60.0f));
  engine.frame(1.0 / 60);
  // Hidden here means the factor is below 50 / 60, about 0.83.
  EXPECT_FALSE(r->isVisible()) << "60 m x the lowest level's factor is under 50 m";
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
  engine.frame(1.0 / 60);
  // The 60 m limit is unchanged, so the quality level alone had hidden the box.
  EXPECT_TRUE(r->isVisible());
}

}  // namespace
}  // namespace mp::test
