/*
 * Puts either clip on one shared audio source, looked up afresh at each call: the assigned one,
 * else the one on the same object.
 */
#include "kits/truckkit/horn.h"

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"

namespace mp {

void Horn::registerType() {
  TypeRegistry::global()
      .add<Horn>("Horn")
      .field("source", &Horn::source)
      .field("hornClip", &Horn::hornClip)
      .field("airBrakeClip", &Horn::airBrakeClip)
      .op("StartHorn", &Horn::startHorn)
      .op("StopHorn", &Horn::stopHorn);
}

AudioSource* Horn::speaker() const {
  if (AudioSource* s = source.get()) return s;
  return object().getComponent<AudioSource>();
}

void Horn::startHorn() {
  AudioSource* s = speaker();
  // The test covers whichever clip is playing, so a start during the hiss is ignored too.
  if (!s || s->isPlaying()) return;
  s->clip = hornClip;
  s->play();
}

void Horn::stopHorn() {
  AudioSource* s = speaker();
  if (!s) return;
  s->clip = airBrakeClip;
  s->play();
}

}  // namespace mp
