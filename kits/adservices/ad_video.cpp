#include "kits/adservices/ad_video.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace mp::ads {

namespace {
/// Above every canvas of the game.
constexpr int kVideoSortingOrder = 32000;

RectTransform* place(SceneObject* o, Vec2 aMin, Vec2 aMax, Vec2 pos, Vec2 size) {
  auto* rt = o->addComponent<RectTransform>();
  rt->anchorMin = aMin;
  rt->anchorMax = aMax;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

Text* label(Engine& e, SceneObject* parent, const char* name, std::string text, int size, Vec2 anchor, Vec2 pos) {
  SceneObject* o = e.createObject(name, parent);
  place(o, anchor, anchor, pos, {900, size * 1.6f});
  auto* t = o->addComponent<Text>();
  t->text = std::move(text);
  t->fontSize = size;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = Color(1, 1, 1, 1);
  t->raycastTarget = false;
  return t;
}
}  // namespace

void AdVideo::registerType() {
  TypeRegistry::global()
      .add<AdVideo>("AdVideo")
      .field("length", &AdVideo::length)
      .op("Skip", &AdVideo::Skip);
}

AdVideo* AdVideo::play(float length, ShowResult outcome, std::function<void(ShowResult)> done) {
  Engine& e = Engine::current();
  SceneObject* root = e.createObject("Ad Video");
  e.dontDestroyOnLoad(root);
  root->addComponent<RectTransform>();
  auto* canvas = root->addComponent<Canvas>();
  canvas->sortingOrder = kVideoSortingOrder;
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = {1280, 720};
  canvas->matchWidthOrHeight = 0.5f;
  canvas->screenMatchMode = ScreenMatchMode::Expand;

  // The screen: it takes every pointer, so nothing under the video is pressed.
  SceneObject* screen = e.createObject("Screen", root);
  // Corner-to-corner anchors with a zero size delta stretch the rect over its whole parent.
  place(screen, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  screen->addComponent<Image>()->color = Color(0.06f, 0.07f, 0.1f, 1);
  SceneObject* band = e.createObject("Band", root);
  place(band, {0, 0.5f}, {1, 0.5f}, {0, 40}, {0, 220});
  auto* bandImage = band->addComponent<Image>();
  bandImage->color = Color(0.13f, 0.36f, 0.72f, 1);
  bandImage->raycastTarget = false;
  label(e, root, "Title", "Sponsored video", 54, {0.5f, 0.5f}, {0, 80});
  label(e, root, "Note", "Watch to the end to earn your reward", 26, {0.5f, 0.5f}, {0, 10});

  auto* video = root->addComponent<AdVideo>();
  video->length = length;
  video->outcome = outcome;
  video->done_ = std::move(done);
  video->countdown_ = label(e, root, "Countdown", "", 30, {0.5f, 0.5f}, {0, -130});

  SceneObject* skip = e.createObject("Skip", root);
  place(skip, {1, 1}, {1, 1}, {-110, -60}, {170, 64});
  skip->addComponent<Image>()->color = Color(1, 1, 1, 0.16f);
  auto* button = skip->addComponent<Button>();
  SceneObject* skipText = e.createObject("Text", skip);
  place(skipText, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* st = skipText->addComponent<Text>();
  st->text = "Skip  >>";
  st->fontSize = 28;
  st->alignment = TextAnchor::MiddleCenter;
  st->color = Color(1, 1, 1, 1);
  st->raycastTarget = false;
  Ref<AdVideo> self(video);
  button->onClick.addListener([self] {
    if (AdVideo* v = self.get()) v->Skip();
  });
  // Needs `length` and `countdown_` set above; it fills the empty label before the first update.
  video->refreshCountdown();
  return video;
}

void AdVideo::Skip() { finish(ShowResult::Skipped); }

void AdVideo::update() {
  if (!done_) return;
  elapsed_ += Time::unscaledDeltaTime();
  refreshCountdown();
  // Reports the outcome chosen at play(), which need not be Finished. A length of zero or less
  // ends on the first update.
  if (elapsed_ >= length) finish(outcome);
}

void AdVideo::refreshCountdown() {
  // Rounds up, so with length 3 the label reads 3 at the start and 1 at 2.1 s elapsed; a long last
  // frame is held at 0. The text is rebuilt only when the whole second changes, and the initial -1
  // forces the first write.
  int left = std::max(0, int(std::ceil(length - elapsed_)));
  if (left != shownSeconds_) {
    shownSeconds_ = left;
    if (Text* t = countdown_.get()) t->text = fmt::format("Reward in {} s", left);
  }
}

// Covers removal from outside, so the caller still gets an answer. After a normal finish the
// callback is already gone and this does nothing.
void AdVideo::onDestroy() { finish(ShowResult::Failed); }

void AdVideo::finish(ShowResult r) {
  if (!done_) return;
  // The callback is moved out and cleared before destroy(), so a finish() reached through
  // onDestroy() returns at once. It runs last and from a local, so it needs nothing of this
  // object.
  auto done = std::move(done_);
  done_ = nullptr;
  if (!object().destroying()) engine().destroy(&object());
  done(r);
}

}  // namespace mp::ads
