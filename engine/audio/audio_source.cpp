/*
 * Keeps the list of enabled sources and turns play() and stop() into state that the AudioSystem
 * acts on later; no sound is started here. An accepted play() takes a new id, which tells a
 * restart from the sound already running.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace mp {

namespace detail {
std::vector<AudioSource*>& liveAudioSources() {
  static std::vector<AudioSource*> list;
  return list;
}
namespace {
uint64_t nextPlayId() {
  static std::atomic<uint64_t> id{0};
  return ++id;
}
}  // namespace
}  // namespace detail

AudioSource::~AudioSource() { std::erase(detail::liveAudioSources(), this); }

void AudioSource::play() {
  if (!isActiveAndEnabled()) {
    Log::warnf("AudioSource on \"{}\": cannot play while disabled or inactive", object().path());
    return;
  }
  if (!clip) {
    if (!warnedNoClip_) Log::warnf("AudioSource on \"{}\": play() without a clip", object().path());
    warnedNoClip_ = true;
    playing_ = false;
    return;
  }
  playing_ = true;
  // On a restart the voice still carries the old id, matches no source in update() and is
  // released; the new id then competes for a voice from time 0.
  playId_ = detail::nextPlayId();
  silentTime_ = 0;
  playedClip_ = clip.get();
}

void AudioSource::stop() { playing_ = false; }

void AudioSource::setClip(std::shared_ptr<AudioClip> c, std::string label) {
  clip.path = std::move(label);
  clip.ptr = std::move(c);
}

void AudioSource::onEnable() {
  auto& live = detail::liveAudioSources();
  if (std::find(live.begin(), live.end(), this) == live.end()) live.push_back(this);
  if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
  std::erase(detail::liveAudioSources(), this);
  playing_ = false;
}

}  // namespace mp
