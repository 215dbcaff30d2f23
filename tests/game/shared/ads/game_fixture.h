#pragma once
// A headless engine for game behaviours: an in-memory preference store, the
// user interface on an 1280 x 720 screen, simulated ad services and the game's
// log lines collected. Frames are 1/60 s.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/screen.h"
#include "engine/ui/register_ui_types.h"
#include "engine/ui/ui_system.h"
#include "game/run_state/run_state.h"
#include "game/shared/play/common_info.h"
#include "kits/adservices/simulated_ads.h"

namespace game::test {

class GameFixture : public ::testing::Test {
 protected:
  explicit GameFixture(bool headless = true) {
    mp::Screen::setWindowed(false);
    mp::Screen::setResolution(1280, 720, false);
    mp::registerUiTypes();
    mp::Prefs::bind(store.get());
    resetRunState();
    observer = mp::Log::addObserver([this](std::string_view l) { log.emplace_back(l); });
    mp::Log::setGameOutput(false);
    engine = std::make_unique<mp::Engine>(mp::EngineConfig{headless});
    engine->addSystem(&input);
    engine->addSystem(&ui);
  }
  ~GameFixture() override {
    engine.reset();
    ads.reset();
    mp::Log::removeObserver(observer);
    mp::Log::setGameOutput(true);
    mp::Prefs::bind(nullptr);
    resetRunState();
  }

  /// Simulated services for this engine, installed as the game's.
  mp::ads::SimulatedAdServices& useAds(mp::ads::SimulatedAdConfig c = {}) {
    if (ads) engine->removeSystem(ads.get());
    ads = std::make_unique<mp::ads::SimulatedAdServices>(c);
    ads->install();
    engine->addSystem(ads.get());
    return *ads;
  }

  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine->frame(1.0 / 60.0);
  }
  void seconds(double s) { frames(int(std::lround(s * 60.0))); }

  int count(const std::string& line) const { return int(std::count(log.begin(), log.end(), line)); }
  static int coins() { return mp::Prefs::getInt(CommonInfo::COINS, 0); }

  /// Presses the skip button of the ad video on screen, if one plays.
  bool skipVideo() {
    mp::SceneObject* v = engine->find("Ad Video/Skip");
    if (!v) return false;
    mp::Rect r;
    if (!mp::screenRectOf(*v, r)) return false;
    ui.pointer(0, r.center(), true);
    ui.pointer(0, r.center(), false);
    return true;
  }

  /// Presses and releases a key over the next frame.
  void press(mp::Key k) {
    input.state().keyEvent(k, true);
    frames(1);
    input.state().keyEvent(k, false);
    frames(1);
  }

  std::unique_ptr<mp::PrefStore> store = mp::PrefStore::openInMemory();
  mp::InputSystem input;
  mp::UiSystem ui;
  std::unique_ptr<mp::ads::SimulatedAdServices> ads;
  std::unique_ptr<mp::Engine> engine;
  std::vector<std::string> log;
  int observer = -1;
};

}  // namespace game::test
