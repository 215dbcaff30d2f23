/*
 * Two overlays share the same helpers and differ in size, place and colour. awake() switches each
 * on or off by the stored setting, update() smooths the frame time and onGui() draws it.
 */
#include "game/shared/settings/fps.h"

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/render/screen.h"
#include "engine/ui/gui.h"
#include "game/shared/play/format_pattern.h"
#include "game/shared/play/pref_keys.h"

namespace game {

namespace {
constexpr int kOn = 3;
/// Each frame moves the average a tenth of the way to the new frame time.
constexpr float kSmoothing = 0.1f;

bool overlayWanted() { return mp::Prefs::getInt(keys::kShowFps) == kOn; }

// The real frame time: a paused game (time scale 0) still shows its frame rate.
void smooth(float& deltaTime) { deltaTime += (mp::Time::unscaledDeltaTime() - deltaTime) * kSmoothing; }

// Sizes follow the screen height in whole numbers. At 1080, FPS gets a band and a font of 2160 /
// 30 = 72; FPSDisplay gets a band of 21 and a font of 36.
void draw(float deltaTime, int bandDivisor, int fontDivisor, mp::TextAnchor anchor, mp::Color color) {
  const int w = mp::Screen::width(), h = mp::Screen::height();
  mp::GuiStyle style;
  style.alignment = anchor;
  style.fontSize = (2 * h) / fontDivisor;
  style.color = color;
  mp::Gui::label(mp::Rect{0, 0, float(w), float((2 * h) / bandDivisor)}, frameRateText(deltaTime), style);
}
}  // namespace

// 0.02 s reads as 20.0 ms and 50 fps. The time must have left its initial 0, as the rate would be
// infinite.
std::string frameRateText(float deltaTime) {
  return formatPattern("{0:0.0} ms ({1:0.} fps)", {deltaTime * 1000.0, 1.0 / deltaTime});
}

void FPS::registerType() {
  mp::TypeRegistry::global()
      .add<FPS>("FPS")
      .field("deltaTime", &FPS::deltaTime)
      .field("color", &FPS::color);
}

void FPS::awake() { setEnabled(overlayWanted()); }
// The average starts at 0 and climbs: steady 20 ms frames read 2 ms, then 3.8 ms.
void FPS::update() { smooth(deltaTime); }
void FPS::onGui() { draw(deltaTime, 30, 30, mp::TextAnchor::UpperLeft, color); }

void FPSDisplay::registerType() {
  mp::TypeRegistry::global()
      .add<FPSDisplay>("FPSDisplay")
      .field("deltaTime", &FPSDisplay::deltaTime)
      .field("color", &FPSDisplay::color);
}

void FPSDisplay::awake() { setEnabled(overlayWanted()); }
void FPSDisplay::update() { smooth(deltaTime); }
void FPSDisplay::onGui() { draw(deltaTime, 100, 60, mp::TextAnchor::UpperCenter, color); }

}  // namespace game
