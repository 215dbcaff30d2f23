/*
 * Derives sound, lights and particles from the KitController on the same object, without writing
 * to it. start() has to run first: it finds the controller, adds a separate audio source for the
 * shift clip and starts the engine loop. update() then turns speed into gear and revs, and sets
 * pitch, brake lights and emission from them and the driver's inputs.
 */
#include "kits/truckkit/kit_truck_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "kits/truckkit/kit_controller.h"

namespace mp {

void KitTruckEffects::registerType() {
  TypeRegistry::global()
      .add<KitTruckEffects>("KitTruckEffects")
      .field("engineSource", &KitTruckEffects::engineSource)
      .field("engineClip", &KitTruckEffects::engineClip)
      .field("shiftClip", &KitTruckEffects::shiftClip)
      .field("gears", &KitTruckEffects::gears)
      .field("pitchMin", &KitTruckEffects::pitchMin)
      .field("pitchMax", &KitTruckEffects::pitchMax)
      .field("brakeLights", &KitTruckEffects::brakeLights)
      .field("brakeLightMaterial", &KitTruckEffects::brakeLightMaterial)
      .field("exhaust", &KitTruckEffects::exhaust)
      .field("dust", &KitTruckEffects::dust)
      .field("dustSpeed", &KitTruckEffects::dustSpeed)
      .runtime("gear", &KitTruckEffects::gear)
      .runtime("revs", &KitTruckEffects::revs);
}

void KitTruckEffects::start() {
  controller_ = object().getComponent<KitController>();
  AudioSource* engine = engineSource.get();
  if (!engine) engine = object().getComponent<AudioSource>();
  engineSource = engine;
  // Added after the lookup above, so that lookup cannot pick the shift source as the engine's.
  auto* shift = object().addComponent<AudioSource>();
  shift->playOnAwake = false;
  shift->clip = shiftClip;
  shiftSource_ = shift;
  if (engine && engineClip) {
    engine->clip = engineClip;
    engine->loop = true;
    engine->play();
  }
  for (auto& l : brakeLights)
    if (Light* light = l.get()) light->intensity = 0;
  if (Material* m = brakeLightMaterial.get()) m->setFloat("_Intensity", 0);
}

void KitTruckEffects::update() {
  KitController* kit = controller_.get();
  if (!kit) return;
  float top = std::max(kit->topSpeedKmh, 1.0f);
  int n = std::max(gears, 1);
  // The 0.999 cap keeps top speed inside the last band: with 5 gears f reaches at most 4.995,
  // which is gear 4.
  float f = std::clamp(std::abs(kit->speedKmh) / top, 0.0f, 0.999f) * float(n);
  int g = int(f);
  if (g != gear) {
    gear = g;
    if (AudioSource* s = shiftSource_.get()) s->play();
  }
  float inBand = f - float(g);
  // At 40 of 80 km/h with 5 gears, f is 2.5: gear 2, half way through, revs 1 - 0.25 * 0.7 =
  // 0.825. The factor 0.7 starts every gear but the first at 0.3.
  revs = 1 - (1 - inBand) * (1 - inBand) * (g == 0 ? 1.0f : 0.7f);
  if (AudioSource* s = engineSource.get()) s->pitch = pitchMin + (pitchMax - pitchMin) * revs;

  // Both values are signed, so a negative product means motor against motion in either direction.
  // Control off counts as braking because the controller then holds the handbrake.
  bool braking = kit->handbrakeInput || (kit->motorInput * kit->speedKmh < 0) || !kit->canControl;
  for (auto& l : brakeLights)
    if (Light* light = l.get()) light->intensity = braking ? 1.0f : 0.0f;
  if (Material* m = brakeLightMaterial.get()) m->setFloat("_Intensity", braking ? 1.0f : 0.0f);

  bool fast = std::abs(kit->speedKmh) >= dustSpeed;
  if (ParticleSystem* p = exhaust.get()) p->emissionEnabled = !fast && std::abs(kit->motorInput) > 0;
  if (ParticleSystem* p = dust.get()) p->emissionEnabled = fast;
}

}  // namespace mp
