#pragma once
// Writes the mixed output of a loopback AudioSystem to a WAV file as the run
// goes: 16-bit PCM, stereo, at the system's rate. The sizes in the header are
// set when the file is finished, and after every write, so a run that is
// killed still leaves a file that plays up to its last frame.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/system.h"

namespace mp {

class AudioSystem;

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  /// Creates (or empties) the file; false when it cannot be written.
  [[nodiscard]] bool open(const std::string& path, int sampleRate);
  /// Appends interleaved stereo float samples (clipped to -1..1).
  void write(const float* samples, size_t count);
  /// Writes the header's sizes and closes the file.
  void finish();
  /// A write failed, or the file reached the format's 4 GiB limit.
  bool failed() const { return failed_; }
  uint32_t dataBytes() const { return dataBytes_; }

 private:
  void writeHeader();
  std::FILE* file_ = nullptr;
  int sampleRate_ = 0;
  uint32_t dataBytes_ = 0;
  bool failed_ = false;
  std::vector<int16_t> pcm_;
};

/// Takes the audio system's rendered samples at the end of every frame into a
/// WavWriter. Added after the audio system, so it sees the frame's mix.
class AudioFileOut : public System {
 public:
  AudioFileOut(AudioSystem& audio, WavWriter& out);
  void frameEnd(Engine& e) override;
  void shutdown(Engine& e) override;

 private:
  AudioSystem& audio_;
  WavWriter& out_;
  std::vector<float> captured_;
};

}  // namespace mp
