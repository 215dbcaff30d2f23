#pragma once
// Applies the stored settings when a level starts: ambient sound, the level
// overlay, the view distance, bloom on the main camera and the fog particles.
// EffectLoader does the bloom part for the camera it sits on.

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/render/camera.h"

namespace game {

class SettingsLoader : public mp::Behaviour {
 public:
  mp::Ref<mp::AudioSource> AmbiantSound;
  mp::Ref<mp::SceneObject> overlay;
  mp::Ref<mp::Camera> mainCamera;  ///< the scene's main camera when not set
  mp::Ref<mp::SceneObject> fogParticle;

  void start() override;
  static void registerType();

 private:
  mp::Routine load();
};

class EffectLoader : public mp::Behaviour {
 public:
  void start() override;
  static void registerType();
};

/// Switches the bloom image effect on an object; false when it has none.
bool setBloomEnabled(mp::SceneObject& camera, bool on);

}  // namespace game
