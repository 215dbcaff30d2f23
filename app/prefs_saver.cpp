/*
 * Writes the preference store at the moments when changes could be lost, and draws a notice while
 * it cannot be written. The two classes share only the store: PrefsSaver writes to it, and
 * SaveNotice reads its saving state at each render. Results of the single writes are dropped,
 * because the store's own dirty and saving states carry the outcome.
 */
#include "app/prefs_saver.h"

#include "engine/render/screen.h"
#include "engine/ui/gui.h"

namespace mp::app {

namespace {
/// The notice's line: height and font size in pixels, from the top of the screen.
constexpr float kNoticeTop = 6.0f;
constexpr float kNoticeHeight = 28.0f;
constexpr int kNoticeFontSize = 18;
/// Offset of the dark copy under the text, pixels, so it reads on any scene.
constexpr float kShadowOffset = 1.5f;
constexpr Color kNoticeColor{1.0f, 0.85f, 0.3f, 1.0f};
constexpr Color kShadowColor{0.0f, 0.0f, 0.0f, 0.85f};
}  // namespace

void PrefsSaver::frameEnd(Engine&) {
  if (store_.dirty()) (void)store_.flush();
}

void PrefsSaver::focusChanged(Engine&, bool focused) {
  if (!focused) background();
}

void PrefsSaver::background() { (void)store_.saveNow(); }

void PrefsSaver::shutdown(Engine&) {
  if (store_.dirty()) (void)store_.saveNow(kPrefCloseBusyTimeoutMs);
  // Must come after the attempt above: whatever is still dirty now counts as lost.
  lost_ = store_.dirty();
}

std::string_view SaveNotice::text(PrefSaving state) {
  switch (state) {
    case PrefSaving::Saving:
      return {};
    case PrefSaving::Retrying:
      return "Progress cannot be saved right now (the disk is full or read-only). Still trying...";
    case PrefSaving::NewerVersion:
      return "This save is from a newer version of the game: shown here, but progress is not saved to it.";
    case PrefSaving::NotSaving:
    case PrefSaving::TakenByAnotherCopy:
      return "Progress cannot be saved in this run.";
  }
  // A state without a case above shows no notice.
  return {};
}

void SaveNotice::render(Engine&) {
  const std::string_view line = text(store_.saving());
  if (line.empty()) return;
  const float width = static_cast<float>(Screen::width());
  GuiStyle style;
  style.fontSize = kNoticeFontSize;
  style.alignment = TextAnchor::UpperCenter;
  style.color = kShadowColor;
  // The dark copy is issued before the coloured one, so the readable text is drawn over its
  // shadow.
  Gui::label(Rect(kShadowOffset, kNoticeTop + kShadowOffset, width, kNoticeHeight), std::string(line), style);
  style.color = kNoticeColor;
  Gui::label(Rect(0.0f, kNoticeTop, width, kNoticeHeight), std::string(line), style);
}

}  // namespace mp::app
