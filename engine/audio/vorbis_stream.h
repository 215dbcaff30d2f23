#pragma once
// Ogg Vorbis files, decoded by libsndfile (on libvorbis). Loading a file only
// reads its header and makes a streamed AudioClip; each playing source opens
// its own VorbisStream and reads it block by block, so a long music or ambient
// loop never sits decoded in memory.
//
// Errors are AudioClipError with "PATH: what is wrong".

#include <cstddef>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

namespace mp {

class VorbisStream {
 public:
  /// Opens `path` for decoding; throws AudioClipError when it is not a usable Vorbis file.
  static std::unique_ptr<VorbisStream> open(const std::string& path);
  ~VorbisStream();
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  int channels() const { return channels_; }
  int sampleRate() const { return rate_; }
  size_t frames() const { return frames_; }
  /// Decodes up to `frames` interleaved frames into `out`. With `loop` it goes
  /// on from the start at the end, so the seam has no gap; returns the frames
  /// written, fewer than asked only at the end of a clip that does not loop.
  size_t read(float* out, size_t frames, bool loop);
  /// Moves to `frame` from the start (held to the clip).
  void seek(size_t frame);

 private:
  VorbisStream() = default;
  void* file_ = nullptr;  // SNDFILE*
  int channels_ = 0;
  int rate_ = 0;
  size_t frames_ = 0;
  size_t position_ = 0;
};

/// Reads the header of a Vorbis file into a streamed clip named `path`.
[[nodiscard]] AudioClip loadVorbisFile(const std::string& path);

}  // namespace mp
