// Particle emission switch, one-shot bursts and their end, on the engine clock.

#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "tests/engine/render/render_fixture.h"

namespace mp::test {
namespace {

// Steps the engine in whole frames of 1/60 s, so particle counts follow from engine time, not from
// how fast the machine runs.
class ParticleTest : public RenderFixture {
 protected:
  // The system is already awake when returned, but no frame has run yet, so tests can still set
  // further fields before the first emission. With `duration` fixed at 1, a system that does not
  // loop has a one-second cycle.
  ParticleSystem* system(bool looping, float rate, int burst, float lifetime) {
    SceneObject* o = engine.createObject("Smoke");
    o->setActive(false);  // set up before it wakes and starts playing
    auto* ps = o->addComponent<ParticleSystem>();
    ps->looping = looping;
    ps->emissionRate = rate;
    ps->burstCount = burst;
    ps->startLifetime = lifetime;
    ps->duration = 1;
    o->setActive(true);
    return ps;
  }
  void run(float seconds) {
    // Adding 0.5 rounds to the nearest frame count, so a product just under a whole number does
    // not lose a frame: 0.6 s gives 36 frames.
    for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) engine.frame(1.0 / 60);
  }
};

TEST_F(ParticleTest, EmissionBeyondTheCapIsDroppedWithOneWarning) {
  // At 600 a second, each frame asks for 10 particles, and a 5 s lifetime means none dies during
  // the run. The cap of 20 is therefore exceeded on nearly every frame, which gives a repeated
  // warning many chances to show.
  ParticleSystem* ps = system(true, 600, 0, 5);
  ps->maxParticles = 20;
  ::testing::internal::CaptureStderr();
  run(1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ps->particleCount(), 20u);
  EXPECT_NE(err.find("emission capped at 20 live particles"), std::string::npos) << err;
  // The second search starts one character past the first match, so it finds only a repeat.
  EXPECT_EQ(err.find("capped", err.find("capped") + 1), std::string::npos) << "once, not every frame";
}

TEST_F(ParticleTest, EmissionSwitchStopsAndResumesNewParticles) {
  ParticleSystem* ps = system(true, 60, 0, 0.5f);
  ParticleEmission em = ps->emission();  // kept by value, as the truck keeps it
  run(1);
  EXPECT_NEAR(double(ps->particleCount()), 30, 3) << "60 per second living 0.5 s";
  // Switched through the copy and read back through `ps`: the copy has to act on the system
  // itself.
  em.setEnabled(false);
  EXPECT_FALSE(ps->emitting());
  // Longer than the 0.5 s lifetime, so even the youngest particle has expired.
  run(0.6f);
  EXPECT_EQ(ps->particleCount(), 0u) << "existing particles die, none are born";
  EXPECT_TRUE(ps->isPlaying()) << "switching emission off is not stopping";
  em.setEnabled(true);
  run(0.2f);
  EXPECT_GT(ps->particleCount(), 5u);
}

TEST_F(ParticleTest, OneShotBurstEndsAndRunsItsStopAction) {
  ParticleSystem* ps = system(false, 0, 25, 0.5f);
  ps->stopAction = ParticleStopAction::Destroy;
  // Taken while the object exists, since `ps` must not be used once the stop action has destroyed
  // it.
  Ref<SceneObject> obj = &ps->object();
  engine.frame(1.0 / 60);
  EXPECT_EQ(ps->particleCount(), 25u);
  // About 0.62 s in all: past the particles' 0.5 s lifetime, yet short of the cycle's end. The
  // later half second crosses that end.
  run(0.6f);
  ASSERT_TRUE(obj.alive());
  EXPECT_EQ(ps->particleCount(), 0u);
  EXPECT_TRUE(ps->isPlaying()) << "the one cycle lasts `duration` = 1 s";
  run(0.5f);
  EXPECT_FALSE(obj.alive()) << "alive no more: the stop action removed its object";
}

TEST_F(ParticleTest, GravityPullsParticlesDownAndTimeScaleZeroFreezesThem) {
  ParticleSystem* ps = system(false, 0, 1, 10);  // one particle, one burst
  ps->startSpeed = 0;
  ps->gravityModifier = 1;
  // This frame emits the burst, so the run after it measures one second of falling.
  engine.frame(1.0 / 60);
  run(1);
  ASSERT_EQ(ps->particleCount(), 1u);
  float y = ps->worldPosition(ps->particles()[0]).y;
  // From rest, the fall is half of 9.81 times one second squared, about 4.9 m; the tolerance
  // leaves room for stepping by frames.
  EXPECT_NEAR(y, -0.5f * 9.81f, 0.3f);
  Time::setTimeScale(0);
  run(0.5f);
  EXPECT_FLOAT_EQ(ps->worldPosition(ps->particles()[0]).y, y);
  Time::setTimeScale(1);
}

TEST_F(ParticleTest, StopLetsLiveParticlesFinishAndPlayStartsAgain) {
  ParticleSystem* ps = system(true, 30, 0, 1);
  run(0.5f);
  size_t before = ps->particleCount();
  ps->stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_EQ(ps->particleCount(), before);
  EXPECT_TRUE(ps->isAlive());
  // Outlasts the 1 s lifetime of a particle born just before the stop.
  run(1.1f);
  EXPECT_FALSE(ps->isAlive());
  ps->play();
  run(0.5f);
  EXPECT_GT(ps->particleCount(), 0u);
}

TEST_F(ParticleTest, SmokeTakesTheScenesLightAndAGlowKeepsItsOwn) {
  MP_REQUIRE_GL();
  Camera* cam = camera(Color(0, 0, 0, 1));
  auto puffAt = [&](bool additive) {
    // With no rate and no burst, `emit(1)` below is the only source. Zero speed and radius keep
    // that particle at the point sampled.
    ParticleSystem* ps = system(true, 0, 0, 100);
    ps->object().setPosition({0, 0, 6});
    ps->startSpeed = 0;
    ps->startSize = 3;
    ps->shapeRadius = 0;
    ps->startColor = Color(1, 1, 1, 1);
    ps->material.ptr = std::make_shared<Material>(MaterialKind::Particle, Color(0.8f, 0.8f, 0.8f, 1));
    ps->material.ptr->additive = additive;
    ps->emit(1);
    return ps;
  };
  struct Case {
    bool additive;
    Color ambient;
    float sun;
    float least, most;  ///< the red channel seen at the puff's centre
  };
  // White particles times the 0.8 material give 0.8, hence the band from 0.75 to 0.85 where the
  // colour is kept.
  const Case cases[] = {
      {false, Color(0.5f, 0.5f, 0.5f, 1), 1.0f, 0.75f, 0.85f},  // sunlit: as painted
      {false, Color(0.06f, 0.07f, 0.12f, 1), 0.16f, 0.0f, 0.15f},  // night: no lighter than the night
      {true, Color(0.06f, 0.07f, 0.12f, 1), 0.16f, 0.75f, 0.85f},  // a glow at night keeps its colour
  };
  SceneObject* sunObject = engine.createObject("Sun");
  auto* sun = sunObject->addComponent<Light>();
  for (const Case& k : cases) {
    RenderSettings::ambientLight = k.ambient;
    sun->intensity = k.sun;
    ParticleSystem* ps = puffAt(k.additive);
    ASSERT_TRUE(drawFrame());
    const float seen = atWorld(*cam, {0, 0, 6}).r;
    EXPECT_GE(seen, k.least) << "additive " << k.additive << ", sun " << k.sun;
    EXPECT_LE(seen, k.most) << "additive " << k.additive << ", sun " << k.sun;
    engine.destroy(&ps->object());
    engine.frame(1.0 / 60);  // gone before the next case draws
  }
}

}  // namespace
}  // namespace mp::test
