/*
 * Plays the truck's engine, gear and crash sounds from three separate sources, so that one does
 * not cut off another. start sets up the engine and gear sources, update feeds the controller's
 * Revs into the engine pitch, and ChangeGear and onCollisionEnter play single sounds when called.
 */
#include "game/truck/vehicle/truck_audio.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/content/scene_manager.h"
#include "engine/core/registry.h"
#include "engine/physics/collision.h"
#include "game/truck/vehicle/truck_controller.h"

namespace game {

using namespace mp;

void TruckAudio::registerType() {
  TypeRegistry::global()
      .add<TruckAudio>("TruckAudio")
      .field("EngineSound", &TruckAudio::EngineSound)
      .runtime("gearSource", &TruckAudio::gearSource)
      .field("gearShiftClip", &TruckAudio::gearShiftClip)
      .field("gearVolume", &TruckAudio::gearVolume)
      .field("pitchMultiplier", &TruckAudio::pitchMultiplier)
      .field("PitchMin", &TruckAudio::PitchMin)
      .field("PitchMax", &TruckAudio::PitchMax)
      .runtime("audioSource", &TruckAudio::audioSource)
      .runtime("m_TruckController", &TruckAudio::m_TruckController)
      .field("crashVelocity", &TruckAudio::crashVelocity)
      .field("garageSceneName", &TruckAudio::garageSceneName)
      .field("crashSound", &TruckAudio::crashSound)
      .op("ChangeGear", &TruckAudio::ChangeGear);
}

void TruckAudio::start() {
  m_TruckController = object().getComponent<TruckController>();
  // The engine source is the one the object already carries, so take it before adding the gear source.
  AudioSource* engineSource = object().getComponent<AudioSource>();
  auto* gear = object().addComponent<AudioSource>();
  gear->playOnAwake = false;
  gear->loop = false;
  gear->spatialBlend = 0;
  gear->volume = gearVolume;
  gearSource = gear;
  audioSource = engineSource;
  if (engineSource) {
    engineSource->clip = EngineSound;
    engineSource->loop = true;
    engineSource->play();
  }
  const std::string scene = Scenes::activeName();
  // Any name containing "Garage" matches, while garageSceneName has to match exactly.
  if (scene.find("Garage") != std::string::npos || scene == garageSceneName) {
    if (engineSource) engineSource->stop();
    setEnabled(false);
  }
}

// With PitchMin 1 and PitchMax 6, revs of 0.5 give 3.5, and revs of 1.2 give 7, cut to 6.
// pitchMultiplier is applied after the cut, so the result can exceed PitchMax.
float TruckAudio::pitchFor(float revs) const {
  return std::min(PitchMax, ULerp(PitchMin, PitchMax, revs)) * pitchMultiplier;
}

void TruckAudio::update() {
  AudioSource* s = audioSource.get();
  TruckController* t = m_TruckController.get();
  if (s && t) s->pitch = pitchFor(t->Revs);
}

void TruckAudio::ChangeGear() {
  AudioSource* s = gearSource.get();
  // Until start has run there is no gear source, and the call does nothing.
  if (!s) return;
  s->clip = gearShiftClip;
  s->play();
}

void TruckAudio::onCollisionEnter(const Collision& c) {
  AudioSource* s = crashSound.get();
  if (!s) return;
  // A crash sound already playing is not restarted, so a burst of contacts does not stutter.
  if (glm::length(c.relativeVelocity) > crashVelocity && !s->isPlaying()) s->play();
}

}  // namespace game
