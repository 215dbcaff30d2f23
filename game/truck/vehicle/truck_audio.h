#pragma once
// TruckAudio: the truck's sounds, on the same object as its TruckController.
// A looping engine sound pitched by the drivetrain's Revs, a gear-shift sound
// the gearbox plays through ChangeGear, and a crash sound on hard collisions.
// In a scene whose name contains "Garage" the engine stays silent: the first
// frame stops it and disables this behaviour (gear and crash sounds remain).

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace mp {
class AudioSource;
}

namespace game {

class TruckController;

class TruckAudio : public mp::Behaviour {
 public:
  mp::AssetRef<mp::AudioClip> EngineSound;
  mp::Ref<mp::AudioSource> gearSource;
  mp::AssetRef<mp::AudioClip> gearShiftClip;
  float gearVolume = 1;
  float pitchMultiplier = 1;
  float PitchMin = 1;   ///< pitch at Revs 0
  float PitchMax = 6;   ///< pitch at Revs 1, and the upper bound
  mp::Ref<mp::AudioSource> audioSource;
  mp::Ref<TruckController> m_TruckController;
  float crashVelocity = 10;  ///< m/s of relative speed above which a collision sounds
  std::string garageSceneName = "Garage";
  mp::Ref<mp::AudioSource> crashSound;

  void ChangeGear();
  static float ULerp(float from, float to, float value) { return (1 - value) * from + value * to; }
  /// The engine pitch for a rev value.
  float pitchFor(float revs) const;

  void start() override;
  void update() override;
  void onCollisionEnter(const mp::Collision& c) override;
  static void registerType();
};

}  // namespace game
