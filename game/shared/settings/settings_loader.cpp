#include "game/shared/settings/settings_loader.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using mp::Prefs;

namespace {
constexpr int kOn = 3;
bool on(const char* key) { return Prefs::getInt(key) == kOn; }
}  // namespace

bool setBloomEnabled(mp::SceneObject& camera, bool enable) {
  // The bloom effect is a kit's; it is found by its registered name, so
  // settings need not link the renderer's effects.
  const mp::TypeInfo* bloom = mp::TypeRegistry::global().find("Bloom");
  mp::Component* c = bloom ? camera.getComponent(*bloom) : nullptr;
  if (!c) return false;
  c->setEnabled(enable);
  return true;
}

void SettingsLoader::registerType() {
  mp::TypeRegistry::global()
      .add<SettingsLoader>("SettingsLoader")
      .field("AmbiantSound", &SettingsLoader::AmbiantSound)
      .field("overlay", &SettingsLoader::overlay)
      .field("mainCamera", &SettingsLoader::mainCamera)
      .field("fogParticle", &SettingsLoader::fogParticle);
}

void SettingsLoader::start() { startRoutine(load()); }

mp::Routine SettingsLoader::load() {
  if (!mainCamera.get()) mainCamera = mp::Camera::main();
  if (auto* s = AmbiantSound.get()) {
    if (on(keys::kAmbientSound)) s->play();
    else s->stop();
  }
  if (auto* o = overlay.get(); o && !on(keys::kOverlay)) o->setActive(false);
  if (auto* cam = mainCamera.get()) {
    // A view distance that was never stored (0) or reaches no further than the
    // near plane would draw nothing at all; the level keeps its own far plane.
    float far = Prefs::getFloat(keys::kViewDistance);
    if (far > cam->nearClipPlane) cam->farClipPlane = far;
  }
  co_await mp::EndOfFrame{};
  if (auto* cam = mainCamera.get()) setBloomEnabled(cam->object(), on(keys::kBloom));
  if (auto* f = fogParticle.get()) f->setActive(on(keys::kFog));
}

void EffectLoader::registerType() { mp::TypeRegistry::global().add<EffectLoader>("EffectLoader"); }

void EffectLoader::start() { setBloomEnabled(object(), on(keys::kBloom)); }

}  // namespace game
