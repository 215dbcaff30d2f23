#pragma once
// A sound emitter on a scene object. Plays its clip once or looping, at a
// volume and pitch, in 2D (plain stereo) or 3D (quieter with distance from the
// AudioListener and panned to its side), blended by spatialBlend.
//
// Lifecycle: onEnable plays when playOnAwake is set (and a clip is there);
// onDisable stops. A source added from code behaves like one from content,
// so set playOnAwake = false before it is enabled if it must stay silent.
// Changing `clip` while playing stops the sound at the next frame end; play()
// again to hear the new clip.
// The AudioSystem reads every live source at the end of each frame. When more
// sources play than the device has voices, the most important keep theirs
// (lowest priority number, then the loudest at the listener); the others go
// on silently in time and are heard again, at their place, when a voice frees.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace mp {

class AudioSource : public Component {
 public:
  /// Highest pitch honoured; higher values are held here, with one warning.
  static constexpr float kMaxPitch = 10.0f;
  /// Most and least important priority.
  static constexpr int kHighestPriority = 0, kLowestPriority = 256;

  AssetRef<AudioClip> clip;   ///< what plays; none: play() does nothing
  float volume = 1.0f;        ///< linear gain, 0..1 (held to that range)
  float pitch = 1.0f;         ///< playback rate, 0..kMaxPitch: 2 plays an octave up in half the time
  bool loop = false;          ///< restart at the end instead of stopping
  bool playOnAwake = true;    ///< play when enabled
  float spatialBlend = 0.0f;  ///< 0 = 2D, 1 = 3D (distance roll-off and panning), 0..1
  float minDistance = 1.0f;   ///< metres within which a 3D source is at full volume (> 0)
  float maxDistance = 500.0f; ///< metres beyond which it gets no quieter
  int priority = 128;         ///< 0 (kept first) .. 256 (dropped first) when voices run short

  ~AudioSource() override;

  /// Plays the clip from its start (restarting it if already playing).
  void play();
  void stop();
  /// True from play() until stop(), disabling, or the clip's end (never for a loop).
  bool isPlaying() const { return playing_; }
  /// Gives the source a clip made in code.
  void setClip(std::shared_ptr<AudioClip> c, std::string label = {});

  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioSystem;
  bool playing_ = false;
  uint64_t playId_ = 0;               ///< this play's id in the mixer
  const AudioClip* playedClip_ = nullptr;  ///< the clip play() started, to notice a swap
  bool warnedNoClip_ = false;
  bool warnedPitch_ = false;
  double silentTime_ = 0;  ///< clip seconds played while without a voice
  Vec3 lastPosition_{0};   ///< for the velocity doppler needs
  bool hasLastPosition_ = false;
};

namespace detail {
/// Enabled sources, in the order they were enabled (the AudioSystem's view).
std::vector<AudioSource*>& liveAudioSources();
}  // namespace detail

}  // namespace mp
