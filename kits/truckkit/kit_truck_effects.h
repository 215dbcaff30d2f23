#pragma once
// The kit truck's show: an engine loop whose pitch follows revs of a virtual
// gearbox (the kit has no real one), a shift sound when that gearbox changes
// gear, brake lights while the truck brakes, exhaust smoke while pulling at
// low speed and road dust at speed. Reads the KitController on its object.
//
// Virtual gearbox: the speed range 0..topSpeed is split into `gears` equal
// bands; revs run from 0 to 1 across a band (eased, so a fresh gear starts
// above idle) and the gear is the band the speed is in.

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/render/material.h"

namespace mp {

class KitController;
class AudioSource;
class Light;
class ParticleSystem;

class KitTruckEffects : public Behaviour {
 public:
  Ref<AudioSource> engineSource;    ///< the engine loop's source (looping)
  AssetRef<AudioClip> engineClip;
  AssetRef<AudioClip> shiftClip;
  int gears = 5;                    ///< bands of the virtual gearbox, >= 1
  float pitchMin = 0.8f;            ///< engine pitch at idle
  float pitchMax = 2.2f;            ///< engine pitch at the top of a band
  std::vector<Ref<Light>> brakeLights;
  AssetRef<Material> brakeLightMaterial;  ///< "_Intensity" 1 while braking, 0 otherwise
  Ref<ParticleSystem> exhaust;
  Ref<ParticleSystem> dust;
  float dustSpeed = 48;             ///< km/h from which the wheels raise dust and the exhaust stops

  // Runtime.
  int gear = 0;
  float revs = 0;

  void start() override;
  void update() override;
  static void registerType();

 private:
  Ref<KitController> controller_;
  Ref<AudioSource> shiftSource_;
};

}  // namespace mp
