#pragma once
// A particle system: emits particles from its object in a cone along its +Z,
// moves them with gravity and fades size and colour over their life. Simulated
// in update on the engine clock (scaled time), so it runs the same headless and
// in tests; drawn as camera-facing billboards with its material.
//
// A cycle lasts `duration` seconds: `burstCount` particles at its start, then
// `emissionRate` per second while emission is on. Looping systems start a new
// cycle; a one-shot system stops emitting after one and is no longer alive once
// its last particle dies (then `stopAction` runs).

#include <cstdint>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace mp {

class ParticleSystem;

enum class ParticleSpace { Local, World };
enum class ParticleStopAction { None, Disable, Destroy };

struct Particle {
  Vec3 position{0};  ///< in the simulation space
  Vec3 velocity{0};  ///< metres per second
  float age = 0;     ///< seconds
  float lifetime = 1;
  float size = 1;    ///< metres at birth
  Color color;       ///< at birth
};

/// The emission switch of a system, kept by value (it holds a weak reference).
class ParticleEmission {
 public:
  ParticleEmission() = default;
  explicit ParticleEmission(ParticleSystem* ps);
  /// False when the system is gone.
  bool enabled() const;
  void setEnabled(bool on);
  float rateOverTime() const;
  void setRateOverTime(float perSecond);

 private:
  Ref<ParticleSystem> ps_;
};

class ParticleSystem : public Behaviour {
 public:
  float duration = 5;             ///< seconds per cycle, > 0
  bool looping = true;
  bool playOnAwake = true;
  float startDelay = 0;           ///< seconds before the first cycle
  float startLifetime = 5;        ///< seconds
  float startSpeed = 5;           ///< metres per second
  float startSize = 1;            ///< metres
  Color startColor;
  float endSize = 1;              ///< size at death, times startSize
  Color endColor{1, 1, 1, 1};     ///< colour at death, multiplies startColor
  float gravityModifier = 0;      ///< times 9.81 m/s^2 downwards
  bool emissionEnabled = true;
  float emissionRate = 10;        ///< particles per second, >= 0
  int burstCount = 0;             ///< particles at each cycle start, >= 0
  int maxParticles = 1000;        ///< live particles at most, 1..100000
  float shapeAngle = 25;          ///< cone half angle, degrees, 0..90
  float shapeRadius = 0.1f;       ///< emitter disc radius, metres
  ParticleSpace simulationSpace = ParticleSpace::World;
  ParticleStopAction stopAction = ParticleStopAction::None;
  int randomSeed = 1;
  AssetRef<Material> material;

  void play();
  /// Stops emitting; live particles finish their lives (clear=true removes them too).
  void stop(bool clear = false);
  void clear();
  /// Emits `count` particles at once (even while stopped).
  void emit(int count);
  /// Advances by `dt` seconds (update does this with the frame's scaled time).
  void simulate(float dt);

  bool isPlaying() const { return playing_; }
  /// Playing with emission on and inside a cycle.
  bool isEmitting() const;
  /// Playing, or particles still live.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  size_t particleCount() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Size and colour of a particle now.
  float sizeOf(const Particle& p) const;
  Color colorOf(const Particle& p) const;
  /// World position of a particle.
  Vec3 worldPosition(const Particle& p) const;

  ParticleEmission emission() { return ParticleEmission(this); }
  /// Whether emission is on (the same switch as emission()).
  bool emitting() const { return emissionEnabled; }
  void setEmitting(bool on) { emissionEnabled = on; }

  static std::vector<ParticleSystem*> allSystems();
  /// The same into `out` (cleared first), reusing its storage: the render path.
  static void collectSystems(std::vector<ParticleSystem*>& out);
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void spawn();
  float random01();
  bool capWarned_ = false;  ///< the cap is reported once per system
  void finishIfDone();

  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0;   ///< seconds into the current cycle (negative during the delay)
  float emitDebt_ = 0;    ///< fractional particles owed
  bool burstDone_ = false;
  uint32_t rng_ = 1;
};

}  // namespace mp
