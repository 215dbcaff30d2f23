#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace mp {

namespace {
/// Distances below this (metres) count as "at the listener": no panning direction.
constexpr float kSamePlace = 1e-4f;

float held(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }
}  // namespace

AudioSystem::AudioSystem(AudioSystemConfig config) {
  int rate = config.sampleRate;
  if (config.useDevice) {
    device_ = SdlAudioDevice::open(config.sampleRate, config.bufferFrames);
    if (device_) rate = device_->sampleRate();
  }
  mixer_ = std::make_unique<Mixer>(rate);
  if (device_) device_->start(*mixer_);
}

AudioSystem::~AudioSystem() {
  device_.reset();  // the callback must stop before the mixer goes
}

void AudioSystem::gainsOf(const AudioSource& s, float& left, float& right) {
  float gain = held(s.volume, 0, 1, 0) * AudioListener::volume();
  float blend = held(s.spatialBlend, 0, 1, 0);
  float pan = 0;
  const AudioListener* listener = AudioListener::current();
  if (blend > 0 && listener) {
    Vec3 delta = s.object().position() - listener->object().position();
    float d = glm::length(delta);
    float minD = std::max(held(s.minDistance, 0, 1e9f, 1), kSamePlace);
    float maxD = std::max(held(s.maxDistance, 0, 1e9f, 500), minD);
    float rolloff = minD / std::clamp(d, minD, maxD);
    gain *= (1 - blend) + blend * rolloff;
    if (d > kSamePlace) pan = blend * glm::dot(delta / d, listener->object().right());
  }
  left = gain * std::min(1.0f, 1.0f - pan);
  right = gain * std::min(1.0f, 1.0f + pan);
}

void AudioSystem::collectFinished() {
  finished_.clear();
  mixer_->takeFinished(finished_);
  if (finished_.empty()) return;
  std::sort(finished_.begin(), finished_.end());
  for (AudioSource* s : detail::liveAudioSources())
    if (s->playing_ && std::binary_search(finished_.begin(), finished_.end(), s->playId_)) s->playing_ = false;
}

void AudioSystem::frameEnd(Engine& e) {
  collectFinished();
  states_.clear();
  for (AudioSource* s : detail::liveAudioSources()) {
    if (!s->playing_ || s->destroying()) continue;
    if (s->clip.get() != s->playedClip_) {  // the clip was swapped under a playing source
      s->playing_ = false;
      continue;
    }
    VoiceState v;
    v.playId = s->playId_;
    v.clip = s->clip.ptr;
    gainsOf(*s, v.gainLeft, v.gainRight);
    v.pitch = held(s->pitch, 0, AudioSource::kMaxPitch, 1);
    v.loop = s->loop;
    states_.push_back(std::move(v));
  }
  mixer_->submit(states_);
  if (!device_) {
    // The silent backend: play positions follow the real frame time.
    pendingFrames_ += double(e.clock().unscaledDeltaTime) * mixer_->sampleRate();
    int frames = int(pendingFrames_);
    pendingFrames_ -= frames;
    mixer_->advance(frames);
    collectFinished();
  }
}

void AudioSystem::shutdown(Engine&) {
  if (device_) device_->stop();
}

}  // namespace mp
