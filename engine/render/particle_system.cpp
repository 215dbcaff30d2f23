/*
 * Simulates particles on the CPU and keeps the enabled systems in a shared list for drawing. Each
 * step ages, moves and removes existing particles first, then lets the cycle clock emit, so a
 * newborn stays where it spawned until the next step. Starting sets that clock to minus the delay.
 * Bursts, steady emission and manual emission all go through one spawn path, which enforces the
 * cap and draws from the system's own random sequence.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace mp {

namespace {
constexpr float kGravity = 9.81f;  ///< m/s^2
constexpr int kMaxParticlesCap = 100000;
std::vector<Ref<ParticleSystem>>& live() {
  static std::vector<Ref<ParticleSystem>> v;
  return v;
}
Color lerp(Color a, Color b, float t) {
  return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}
}  // namespace

ParticleEmission::ParticleEmission(ParticleSystem* ps) : ps_(ps) {}
bool ParticleEmission::enabled() const { return ps_ && ps_->emissionEnabled; }
void ParticleEmission::setEnabled(bool on) {
  if (auto* p = ps_.get()) p->emissionEnabled = on;
}
float ParticleEmission::rateOverTime() const { return ps_ ? ps_->emissionRate : 0.0f; }
void ParticleEmission::setRateOverTime(float r) {
  if (auto* p = ps_.get()) p->emissionRate = std::max(r, 0.0f);
}

void ParticleSystem::awake() {
  rng_ = uint32_t(randomSeed) * 2654435761u + 1u;
  if (playOnAwake) play();
}

void ParticleSystem::onEnable() { live().emplace_back(this); }
void ParticleSystem::onDisable() {
  // Dead handles go along with this one, so they do not pile up in the list.
  std::erase_if(live(), [this](const Ref<ParticleSystem>& r) { return r.handle() == handle() || !r; });
}

std::vector<ParticleSystem*> ParticleSystem::allSystems() {
  std::vector<ParticleSystem*> out;
  collectSystems(out);
  return out;
}

void ParticleSystem::collectSystems(std::vector<ParticleSystem*>& out) {
  out.clear();
  for (auto& r : live())
    if (auto* p = r.get()) out.push_back(p);
}

// Does nothing while already playing. After a stop it begins a fresh cycle, delay included, and
// leaves surviving particles alone.
void ParticleSystem::play() {
  if (playing_) return;
  playing_ = true;
  cycleTime_ = -std::max(startDelay, 0.0f);
  emitDebt_ = 0;
  burstDone_ = false;
}

void ParticleSystem::stop(bool clearToo) {
  playing_ = false;
  if (clearToo) particles_.clear();
}

void ParticleSystem::clear() { particles_.clear(); }

bool ParticleSystem::isEmitting() const {
  return playing_ && emissionEnabled && cycleTime_ >= 0 && (looping || cycleTime_ < duration);
}

float ParticleSystem::random01() {
  rng_ = rng_ * 1664525u + 1013904223u;  // LCG: deterministic per system and seed
  // The low bits of such a generator repeat quickly, so the high 24 are used; they fit a float
  // exactly, which keeps the result below 1.
  return float(rng_ >> 8) / float(1u << 24);
}

void ParticleSystem::spawn() {
  int cap = std::clamp(maxParticles, 1, kMaxParticlesCap);
  if (int(particles_.size()) >= cap) {
    // Emission beyond the cap is dropped; a designer should know the effect is thinner than set.
    if (!capWarned_)
      Log::warnf("particle system on \"{}\": emission capped at {} live particles (maxParticles)", object().path(), cap);
    capWarned_ = true;
    return;
  }
  Particle p;
  // A direction inside the cone: uniform angle around the axis, tilt up to shapeAngle.
  float around = random01() * 6.2831853f;
  float tilt = glm::radians(std::clamp(shapeAngle, 0.0f, 90.0f)) * random01();
  Vec3 localDir(std::sin(tilt) * std::cos(around), std::sin(tilt) * std::sin(around), std::cos(tilt));
  // The square root spreads points evenly over the disc's area: a draw of 0.25 lands at half the
  // radius. Sharing the angle with the direction makes particles lean outward from where they
  // start.
  float r = shapeRadius * std::sqrt(random01());
  Vec3 localPos(r * std::cos(around), r * std::sin(around), 0);
  if (simulationSpace == ParticleSpace::World) {
    p.position = object().transformPoint(localPos);
    p.velocity = object().transformDirection(localDir) * startSpeed;
  } else {
    p.position = localPos;
    p.velocity = localDir * startSpeed;
  }
  // Kept above zero because sizeOf and colorOf divide by it.
  p.lifetime = std::max(startLifetime, 1e-3f);
  p.size = startSize;
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::emit(int count) {
  for (int i = 0; i < count; ++i) spawn();
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0) return;
  // Age and move what exists.
  Vec3 g(0, -kGravity * gravityModifier, 0);
  // Local velocities use the object's axes, so world-down is turned into them; particles then
  // still fall downwards when the object is tilted.
  if (simulationSpace == ParticleSpace::Local) g = object().inverseTransformDirection(g);
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  // Emit for this step of the cycle.
  if (playing_) {
    float dur = std::max(duration, 1e-3f);
    cycleTime_ += dt;
    // A long step can cross several cycles: when looping, 12 s into a duration of 5 passes through
    // 12, 7 and 2, with three bursts. The floor on dur makes each pass subtract something.
    while (cycleTime_ >= 0) {
      // The burst does not depend on emissionEnabled; only the steady rate does.
      if (!burstDone_) {
        emit(std::max(burstCount, 0));
        burstDone_ = true;
      }
      float inCycle = std::min(cycleTime_, dur);
      if (emissionEnabled) {
        // Delay time earns nothing: a 0.25 s step starting at -0.1 counts 0.15 s. Fractions carry
        // over, so 2.5 owed emits 2 and leaves 0.5.
        emitDebt_ += std::max(emissionRate, 0.0f) * std::min(dt, inCycle);
        int n = int(emitDebt_);
        emitDebt_ -= float(n);
        emit(n);
      }
      if (cycleTime_ < dur) break;
      if (!looping) {
        playing_ = false;
        break;
      }
      cycleTime_ -= dur;
      burstDone_ = false;
      dt = cycleTime_;  // the rest of the step belongs to the new cycle
    }
  }
  finishIfDone();
}

void ParticleSystem::finishIfDone() {
  // While looping is set no stop action runs, even after stop().
  if (playing_ || !particles_.empty() || looping) return;
  switch (stopAction) {
    case ParticleStopAction::None: break;
    case ParticleStopAction::Disable: object().setActive(false); break;
    case ParticleStopAction::Destroy: engine().destroy(&object()); break;
  }
  stopAction = ParticleStopAction::None;  // once
}

void ParticleSystem::update() { simulate(Time::deltaTime()); }

float ParticleSystem::sizeOf(const Particle& p) const {
  float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  // With size 2 and endSize 0.5, half way through life gives 2 * 0.75 = 1.5.
  return p.size * (1 + (endSize - 1) * t);
}

Color ParticleSystem::colorOf(const Particle& p) const {
  float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  Color m = lerp(Color(1, 1, 1, 1), endColor, t);
  return Color(p.color.r * m.r, p.color.g * m.g, p.color.b * m.b, p.color.a * m.a);
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  return simulationSpace == ParticleSpace::World ? p.position : object().transformPoint(p.position);
}

}  // namespace mp
