#pragma once
// The audio service: at the end of every frame it reads every enabled
// AudioSource, works out its gains against the AudioListener and the master
// volume, and hands the set to the Mixer. With a device the mixer plays on
// SDL's audio thread; without one (headless, or no device on the machine) the
// same mixer is advanced by the real frame time, so isPlaying() ends when the
// clip would, at any pitch.
//
// 3D roll-off (spatialBlend 1): gain = minDistance / clamp(d, minDistance,
// maxDistance), the inverse-distance law: -6 dB per doubling of distance
// beyond minDistance, constant beyond maxDistance. Panning is a balance law on
// the listener's right vector (the centre is full level in both ears).
// Audio follows real time, not the time scale: a paused game still sounds.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/core/system.h"

namespace mp {

class AudioSource;
class SdlAudioDevice;

struct AudioSystemConfig {
  bool useDevice = true;    ///< false: the silent backend, never touching SDL
  int sampleRate = 48000;   ///< Hz wished for the output (the device may pick another)
  int bufferFrames = 1024;  ///< frames per device callback (latency ~21 ms at 48 kHz)
};

class AudioSystem : public System {
 public:
  explicit AudioSystem(AudioSystemConfig config = {});
  ~AudioSystem() override;

  /// True when sound goes to a device; false for the silent backend.
  bool hasDevice() const { return bool(device_); }
  Mixer& mixer() { return *mixer_; }

  void frameEnd(Engine& e) override;
  void shutdown(Engine& e) override;

  /// Left and right gains of `s` as the mixer gets them (volume, master, roll-off, pan).
  static void gainsOf(const AudioSource& s, float& left, float& right);

 private:
  void collectFinished();

  std::unique_ptr<SdlAudioDevice> device_;
  std::unique_ptr<Mixer> mixer_;
  std::vector<VoiceState> states_;
  std::vector<uint64_t> finished_;
  double pendingFrames_ = 0;  ///< silent backend: output frames owed but not yet advanced
};

}  // namespace mp
