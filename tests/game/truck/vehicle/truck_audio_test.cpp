// Engine pitch by revs, the crash sound's threshold, silence in garages.

#include "engine/physics/collision.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

class TruckAudioTest : public TruckWorld {
 protected:
  TruckAudio* audio(TruckController* t) { return t->object().getComponent<TruckAudio>(); }
};

TEST_F(TruckAudioTest, PitchRunsFromOneToSixAndHoldsThere) {
  TruckAudio a;
  struct Case {
    float revs, pitch;
  };
  // Pitch is 1 + 5 * revs, with revs held at 1: 0.5 gives 3.5, and 1.7 gives the same 6 as 1.
  for (Case k : {Case{0, 1}, Case{0.5f, 3.5f}, Case{1, 6}, Case{1.7f, 6}}) EXPECT_FLOAT_EQ(a.pitchFor(k.revs), k.pitch) << k.revs;
  a.pitchMultiplier = 0.5f;
  // The multiplier scales the whole pitch, 6 * 0.5 = 3; scaling only the part that grows with revs
  // would give 3.5.
  EXPECT_FLOAT_EQ(a.pitchFor(1), 3);
}

TEST_F(TruckAudioTest, TheEngineLoopPlaysFromTheFirstFrameAndFollowsTheRevs) {
  ground();
  TruckController* t = drivetrainTruck();
  frames(1);
  TruckAudio* a = audio(t);
  ASSERT_TRUE(a->audioSource);
  EXPECT_TRUE(a->audioSource->isPlaying());
  EXPECT_TRUE(a->audioSource->loop);
  ASSERT_TRUE(a->gearSource);
  EXPECT_NE(a->gearSource.get(), a->audioSource.get()) << "the gear sound gets a source of its own";
  EXPECT_FALSE(a->gearSource->loop);
  t->currentGear = 10;  // revs 0.75 at the bottom of the band
  frames(2);
  EXPECT_NEAR(a->audioSource->pitch, a->pitchFor(t->Revs), 1e-4f);
  // The check above would also hold at idle. Pitch over 4 needs revs over 0.6, so this one proves
  // that the gear was followed.
  EXPECT_GT(a->audioSource->pitch, 4);
}

TEST_F(TruckAudioTest, OnlyACollisionAboveTenMetresPerSecondSoundsTheCrash) {
  ground();
  TruckController* t = drivetrainTruck();
  auto* crash = t->object().addComponent<AudioSource>();
  // Otherwise the clip could start during the frame below, before any collision.
  crash->playOnAwake = false;
  crash->setClip(silence("crash"));
  frames(1);
  TruckAudio* a = audio(t);
  a->crashSound = crash;
  Collision hit;
  hit.relativeVelocity = {0, 0, 10};
  a->onCollisionEnter(hit);
  EXPECT_FALSE(crash->isPlaying()) << "exactly 10 m/s is not a crash";
  // Neither component reaches 10, but the length does: sqrt(36 + 65.61) is about 10.08.
  hit.relativeVelocity = {6, 0, 8.1f};
  a->onCollisionEnter(hit);
  EXPECT_TRUE(crash->isPlaying());
}

TEST_F(TruckAudioTest, AnySceneWithGarageInItsNameKeepsTheEngineSilent) {
  for (const char* scene : {"Garage", "TruckGarage2", "Garage Night"}) {
    enterScene(scene);
    TruckController* t = drivetrainTruck();
    frames(1);
    TruckAudio* a = audio(t);
    EXPECT_FALSE(a->enabled()) << scene;
    EXPECT_FALSE(a->audioSource->isPlaying()) << scene;
    // A high gear raises the revs, which would lift the pitch if the sound still followed them.
    t->currentGear = 15;
    frames(5);
    EXPECT_EQ(a->audioSource->pitch, 1) << scene << ": the pitch never changes";
  }
}

}  // namespace
}  // namespace game::test
