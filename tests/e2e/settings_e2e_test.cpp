// The settings screen of the bus menu, used through its widgets, and the level
// started afterwards: the choices must have reached the level's camera, fog and
// overlay. The game runs in this process so the level can be looked at while
// its countdown logs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "game/shared/settings/fps.h"
#include "game/shared/settings/settings_loader.h"
#include "kits/effects/bloom.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("mp_settings_" + std::to_string(getpid()) + "_" + name);
}

// The store can leave -wal and -shm files beside the main one, and a leftover could carry old
// settings into a new run. Removing a file that does not exist is not an error.
void removeStore(const fs::path& prefs) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
}

// Values copied out during the run, since the checks come after it has ended. The defaults fail
// those checks: the overlay starts as shown and the far clip as -1, so an object that was not
// found cannot pass as a good result.
struct LevelView {
  bool seen = false;
  bool bloomOn = false;
  bool fogShown = false;
  size_t fogParticles = 0;
  bool fpsOn = false;
  float fpsDeltaTime = 0;
  bool overlayShown = true;
  float farClip = -1;
};

TEST(SettingsE2e, ChoicesMadeInTheMenuArriveInTheNextLevel) {
  fs::path prefs = scratch("menu.db"), script = scratch("menu.txt");
  removeStore(prefs);
  // The order matters: the settings are changed and the panel closed before the menu is used to
  // start the level at 3.2.
  std::ofstream(script) << "1.2 click \"Canvas/Main Panel/Settings Button\"\n"
                           "1.5 click Settings.Bloom\n"
                           "1.7 click Settings.fog\n"
                           "1.9 click Settings.ShowFPS\n"
                           "2.1 drag Settings.viewDistance 120 0\n"
                           "2.4 click \"Settings Panel/Card/Close\"\n"
                           "2.6 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                           "2.8 click \"Canvas/Mode Panel/Modes/City Parking\"\n"
                           "3.0 call LevelManager.TimerModeClick\n"
                           "3.2 click LevelManager.buttons[0]\n";
  mp::app::Options o;
  o.headless = true;
  o.scene = "MainManu";
  o.prefsPath = prefs.string();
  o.replayPath = script.string();
  // Leaves 4.8 seconds after the level's click for loading and two countdown lines.
  o.seconds = 8;
  LevelView v;
  int countdown = 0;
  // Called from within the logging call, while the level's objects are alive to be read.
  int observer = mp::Log::addObserver([&](std::string_view line) {
    mp::Engine* e = mp::Engine::currentOrNull();
    // A countdown line is known by its leading digit. The empty test has to come before line[0] is
    // read.
    if (!e || e->activeSceneName() != "Parking Mode city" || line.empty() || !std::isdigit(line[0])) return;
    // The second countdown line is a second into the level, well past the loaders' first frame.
    if (++countdown != 2) return;
    // Set before the lookups, so that a missing object is reported apart from a countdown that
    // never came.
    v.seen = true;
    if (mp::Camera* cam = mp::Camera::main()) {
      v.farClip = cam->farClipPlane;
      auto* bloom = cam->object().getComponent<mp::Bloom>();
      v.bloomOn = bloom && bloom->enabled();
    }
    mp::SceneObject* loaderObject = e->find("Main Camera/Level Settings");
    auto* loader = loaderObject ? loaderObject->getComponent<game::SettingsLoader>() : nullptr;
    // Leaving here keeps the fog, overlay and frame counter defaults, which the checks then
    // report.
    if (!loader) return;
    if (mp::SceneObject* fog = loader->fogParticle.get()) {
      v.fogShown = fog->activeInHierarchy();
      if (auto* ps = fog->getComponent<mp::ParticleSystem>()) v.fogParticles = ps->particleCount();
    }
    if (mp::SceneObject* overlay = loader->overlay.get()) v.overlayShown = overlay->activeInHierarchy();
    if (mp::SceneObject* fps = e->find("Main Camera/Level Settings/FPS Overlay"))
      if (auto* f = fps->getComponent<game::FPS>()) {
        v.fpsOn = f->enabled();
        v.fpsDeltaTime = f->deltaTime;
      }
  });
  mp::Log::setGameOutput(false);
  int code = mp::app::run(o);
  mp::Log::setGameOutput(true);
  mp::Log::removeObserver(observer);
  EXPECT_EQ(code, 0);

  // Read only after the run has ended. The fallbacks of -1 and 0 lie outside the expected values,
  // so a key that was never written fails.
  auto s = mp::PrefStore::openFile(prefs);
  EXPECT_EQ(s->getInt("Bloom", -1), 3);
  EXPECT_EQ(s->getInt("Fog", -1), 3);
  EXPECT_EQ(s->getInt("ShowFPS", -1), 3);
  EXPECT_EQ(s->getInt("Resolution", -1), 720) << "opening the screen the first time chooses 720";
  const float stored = s->getFloat("ViewDistance", 0);
  EXPECT_GE(stored, 150.0f);
  EXPECT_LE(stored, 1000.0f);
  // The range alone would also accept 430, so this is what shows that the drag took effect.
  EXPECT_NE(stored, 430.0f) << "the drag moved the slider off the seeded distance";

  ASSERT_TRUE(v.seen) << "the level's countdown never logged";
  EXPECT_TRUE(v.bloomOn);
  EXPECT_TRUE(v.fogShown);
  EXPECT_GT(v.fogParticles, 0u) << "the fog emits once shown";
  EXPECT_TRUE(v.fpsOn);
  EXPECT_NEAR(v.fpsDeltaTime, 1.0f / 60, 0.002f) << "the overlay has been counting headless frames";
  EXPECT_FALSE(v.overlayShown) << "nothing writes \"Overlay\", so the level hides its overlay";
  // Compared with the stored number and not a fixed one, because the distance depends on where the
  // drag left the slider.
  EXPECT_FLOAT_EQ(v.farClip, stored);
  fs::remove(script);
  removeStore(prefs);
}

}  // namespace
