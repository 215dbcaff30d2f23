/*
 * Builds clips from samples in memory, a file to stream, or a function that renders on demand. The
 * latter two pass the constructor no samples, so they set the frame count afterwards.
 */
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

AudioClip AudioClip::rendered(std::string name, int channels, int sampleRate, size_t frames,
                             std::function<std::vector<float>()> render) {
  AudioClip c(std::move(name), channels, sampleRate, {});
  c.frames_ = frames;
  c.lazy_ = std::make_shared<Lazy>();
  c.lazy_->render = std::move(render);
  // Counts floats, not frames: 100 stereo frames need 200.
  c.lazy_->count = frames * size_t(channels);
  return c;
}

const std::vector<float>& AudioClip::Lazy::get() {
  // Threads arriving during the render wait for it. If the renderer throws, the flag stays unset
  // and the next call tries again.
  std::call_once(once, [this] {
    samples = render();
    // A renderer that miscounts must not leave a reader past the end.
    samples.resize(count, 0.0f);
    // Releases whatever the renderer captured.
    render = nullptr;
    // Set last, so hasSamples turns true only once the samples have their final size.
    done = true;
  });
  return samples;
}

}  // namespace mp
