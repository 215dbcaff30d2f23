/*
 * Hands out the earliest enabled of the live listeners as the current one and holds one volume for
 * the whole process. Disabling and destruction both erase the entry, so current() can't return a
 * destroyed listener.
 */
#include "engine/audio/audio_listener.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace mp {

namespace {
float gVolume = 1.0f;
std::vector<AudioListener*>& live() {
  static std::vector<AudioListener*> l;
  return l;
}
}  // namespace

AudioListener::~AudioListener() { std::erase(live(), this); }

float AudioListener::volume() { return gVolume; }

void AudioListener::setVolume(float v) {
  // std::clamp would let NaN through; infinities are refused here too, not clamped.
  if (!std::isfinite(v)) {
    Log::warnf("AudioListener::setVolume({}) refused: not a number; the volume stays {}", v, gVolume);
    return;
  }
  gVolume = std::clamp(v, 0.0f, 1.0f);
}

AudioListener* AudioListener::current() { return live().empty() ? nullptr : live().front(); }

void AudioListener::onEnable() {
  if (std::find(live().begin(), live().end(), this) == live().end()) live().push_back(this);
}
void AudioListener::onDisable() { std::erase(live(), this); }

}  // namespace mp
