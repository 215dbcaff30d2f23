#pragma once
// The kit's horn: one audio source that sounds the horn, and the hiss of the
// air brake when the horn (or the brake) lets go.

#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace mp {

class AudioSource;

class Horn : public Behaviour {
 public:
  Ref<AudioSource> source;  ///< empty: the audio source on the same object
  AssetRef<AudioClip> hornClip;
  AssetRef<AudioClip> airBrakeClip;

  /// Plays the horn, unless the source is playing already (so holding the key does not restart it).
  void startHorn();
  /// Plays the air brake on the same source, cutting the horn off.
  void stopHorn();
  static void registerType();

 private:
  AudioSource* speaker() const;
};

}  // namespace mp
