#include "engine/audio/audio_clip.h"

#include <cassert>

namespace mp {

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), samples_(std::move(samples)) {
  assert((channels_ == 1 || channels_ == 2) && "clips are mono or stereo");
  assert(sampleRate_ >= kMinSampleRate && sampleRate_ <= kMaxSampleRate);
  assert(samples_.size() % size_t(channels_) == 0 && "a whole number of frames");
  frames_ = samples_.size() / size_t(channels_);
}

AudioClip AudioClip::streamed(std::string name, std::string path, int channels, int sampleRate, size_t frames) {
  AudioClip c(std::move(name), channels, sampleRate, {});
  c.streamPath_ = std::move(path);
  c.frames_ = frames;
  return c;
}

}  // namespace mp
