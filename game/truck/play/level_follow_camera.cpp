#include "game/truck/play/level_follow_camera.h"

#include "engine/content/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using namespace mp;

namespace {
constexpr int kMarkerReloaded = 3;
constexpr int kMarkerPlaying = 7;
}  // namespace

void LevelFollowCamera::registerType() {
  TypeRegistry::global().add<LevelFollowCamera, ChaseCamera>("LevelFollowCamera");
}

bool LevelFollowCamera::resolutionFor(int setting, int& width, int& height) {
  switch (setting) {
    case 0:
    case 720: width = 1280; height = 720; return true;
    case 506: width = 900; height = 506; return true;
    case 1080: width = 1920; height = 1080; return true;
    default: return false;
  }
}

void LevelFollowCamera::applyResolution() {
  int w = 0, h = 0;
  if (resolutionFor(Prefs::getInt(keys::kResolution, 0), w, h)) Screen::setResolution(w, h, true);
  // The window's own shape, never a fixed 16:9 stretched onto another screen.
  if (Camera* main = Camera::main()) main->resetAspect();
}

void LevelFollowCamera::start() {
  // Before the first frame is drawn: drawn at the window's full size first, a
  // level would hold full-size render targets it drops a frame later.
  applyResolution();
  startRoutine(StartRoutine());
}

Routine LevelFollowCamera::StartRoutine() {
  co_await EndOfFrame{};
  if (!target) target = engine().findWithTag("Player");
  // Again once the frame is over, as before: a behaviour started in that
  // frame may have asked for another size.
  applyResolution();
  if (Prefs::getInt(keys::kLoaded, 0) == kMarkerReloaded) {
    Prefs::setInt(keys::kLoaded, kMarkerPlaying);
  } else {
    (void)Scenes::load(Scenes::activeName());
    Prefs::setInt(keys::kLoaded, kMarkerReloaded);
  }
}

}  // namespace game
