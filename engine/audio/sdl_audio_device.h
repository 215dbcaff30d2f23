#pragma once
// The SDL2 audio output: pulls stereo float frames from a Mixer on SDL's audio
// thread. Opening fails quietly-but-visibly (a warning) where there is no
// device, and the caller falls back to the silent backend.

#include <memory>

namespace mp {

class Mixer;

class SdlAudioDevice {
 public:
  /// Opens the default output; nullptr with a warning when none can be opened.
  /// `preferredRate` (Hz) and `bufferFrames` (frames per callback) are wishes; the
  /// device may choose another rate, which sampleRate() reports.
  [[nodiscard]] static std::unique_ptr<SdlAudioDevice> open(int preferredRate, int bufferFrames);
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  int sampleRate() const { return sampleRate_; }
  /// Starts pulling from `mixer`, which must outlive this device (or stop() first).
  void start(Mixer& mixer);
  /// Stops the callback; returns once it no longer runs.
  void stop();

 private:
  SdlAudioDevice() = default;
  static void callback(void* self, unsigned char* stream, int bytes);
  unsigned id_ = 0;
  int sampleRate_ = 0;
  Mixer* mixer_ = nullptr;  ///< changed only with the device locked
};

}  // namespace mp
