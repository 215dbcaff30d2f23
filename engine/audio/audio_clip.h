#pragma once
// A sound: mono or stereo float samples at a sample rate, either in memory or,
// for long music and ambient loops, a compressed file that is decoded while it
// plays (streamed: samples() is empty, streamPath() names the file). Clips are
// immutable once made and shared between sources by shared_ptr. A clip may
// also be rendered on first use (a synthesised sound): its length is known at
// once, its samples are made the first time samples() is called.
//
// Depends on: nothing but the standard library.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace mp {

/// A sound file or description that cannot become a clip: names the file and
/// what is wrong with it.
struct AudioClipError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AudioClip {
 public:
  /// Longest clip accepted, seconds; keeps a damaged header from asking for gigabytes.
  static constexpr double kMaxSeconds = 600.0;
  /// Accepted sample rates, frames per second.
  static constexpr int kMinSampleRate = 1000;
  static constexpr int kMaxSampleRate = 384000;

  AudioClip() = default;
  /// `samples` are interleaved (L R L R for stereo), nominally -1..1. Asserts
  /// channels 1 or 2, a rate in range and a whole number of frames.
  AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);
  /// A clip decoded from `path` while it plays; `frames` is its length.
  static AudioClip streamed(std::string name, std::string path, int channels, int sampleRate, size_t frames);
  /// A clip of `frames` frames whose samples `render` makes on first use (once,
  /// whichever copy or thread asks first); `render` must return exactly that many.
  static AudioClip rendered(std::string name, int channels, int sampleRate, size_t frames,
                            std::function<std::vector<float>()> render);

  /// Where the clip came from (a content path or a test's label).
  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  size_t frames() const { return frames_; }
  /// Length in seconds at pitch 1.
  double duration() const { return sampleRate_ ? double(frames()) / sampleRate_ : 0.0; }
  const std::vector<float>& samples() const { return lazy_ ? lazy_->get() : samples_; }
  /// False for a rendered clip until its samples are first asked for.
  bool hasSamples() const { return !lazy_ || lazy_->done; }
  bool empty() const { return frames_ == 0; }
  bool isStreamed() const { return !streamPath_.empty(); }
  /// The file a streamed clip is decoded from; empty for a clip in memory.
  const std::string& streamPath() const { return streamPath_; }

 private:
  std::string name_;
  int channels_ = 1;
  int sampleRate_ = 44100;
  std::vector<float> samples_;
  size_t frames_ = 0;
  std::string streamPath_;

  struct Lazy {
    std::function<std::vector<float>()> render;
    size_t count = 0;
    std::once_flag once;
    std::vector<float> samples;
    std::atomic<bool> done{false};
    const std::vector<float>& get();
  };
  std::shared_ptr<Lazy> lazy_;  ///< shared by copies, so a clip renders once
};

}  // namespace mp
