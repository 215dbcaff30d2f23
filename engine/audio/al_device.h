#pragma once
// OpenAL Soft's device and context. A playback device when one can be opened;
// otherwise (headless runs, tests, a machine without sound) the loopback
// device, which renders only when the engine asks, so playback still follows
// the frame clock and nothing reaches a speaker.
//
// The backend is chosen before OpenAL starts, from what the machine has (a
// PulseAudio socket, ALSA cards, an OSS device), so probing a missing one
// prints nothing; ALSOFT_DRIVERS set by the user wins. ALSA's own messages are
// silenced either way. A playback device that does not open is warned about
// once per run.

#include <memory>

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace mp {

class AlDevice {
 public:
  /// A playback device if `playback` and one opens (asked to mix every
  /// `periodFrames`), else the loopback device at `sampleRate` Hz; `sources`
  /// is the number of mono sources asked for.
  /// nullptr only when OpenAL itself is unusable (then warned once).
  static std::unique_ptr<AlDevice> open(bool playback, int sampleRate, int periodFrames, int sources);
  ~AlDevice();
  AlDevice(const AlDevice&) = delete;
  AlDevice& operator=(const AlDevice&) = delete;

  bool isPlayback() const { return playback_; }
  int sampleRate() const { return sampleRate_; }
  /// Makes this device's context current for al* calls.
  void makeCurrent() const;
  /// Loopback only: renders `frames` stereo float frames into out[0 .. 2*frames).
  void render(float* out, int frames);

 private:
  AlDevice() = default;
  ALCdevice_struct* device_ = nullptr;
  ALCcontext_struct* context_ = nullptr;
  bool playback_ = false;
  int sampleRate_ = 0;
};

}  // namespace mp
