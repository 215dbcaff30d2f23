/*
 * Checks what audio sources do over time and how loud they come out, without a sound device.
 * Timing is measured by stepping engine frames until isPlaying turns false, and loudness by
 * rendering blocks by hand and taking the RMS of each ear. Constant-valued clips make that RMS
 * equal to the clip's value times the gain, so expected levels can be worked out directly. The
 * last test builds its own system with heard off, where timing has to hold with no mixing, and
 * then turns mixing on by capturing and by rendering.
 */
#include "engine/audio/audio_system.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_support.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_types.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace mp {
namespace {

using test::kRate;
constexpr double kFrame = 1.0 / 60.0;

// An engine on the loopback device, a listener at the origin facing +z, and helpers.
class AudioSystemTest : public ::testing::Test {
 protected:
  // The master volume is static and outlives each test's engine, so it is put back to 1 both here
  // and in TearDown. A test that left it at 0.25 would otherwise scale the levels of the next one.
  void SetUp() override {
    registerAudioTypes();
    AudioListener::setVolume(1);
    engine.addSystem(&audio);
    listener = engine.createObject("Listener");
    listener->addComponent<AudioListener>();
  }
  void TearDown() override { AudioListener::setVolume(1); }

  // The clip is set after the component is already enabled, so playOnAwake does not start it and
  // callers call play() themselves. With the default blend of 0 the position has no effect on the
  // level.
  AudioSource* source(std::shared_ptr<AudioClip> clip, Vec3 at = Vec3(0), float blend = 0) {
    auto* o = engine.createObject("Source");
    o->setPosition(at);
    auto* s = o->addComponent<AudioSource>();
    s->spatialBlend = blend;
    s->setClip(std::move(clip), "test");
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  /// Frames until the source stops, up to `limit`.
  int framesUntilSilent(AudioSource* s, int limit = 1000) {
    // The count includes the frame in which the sound ended. A source still playing at the limit
    // gives -1, which matches no expected count.
    for (int n = 1; n <= limit; ++n) {
      frames(1);
      if (!s->isPlaying()) return n;
    }
    return -1;
  }
  /// Mixes a tenth of a second after the gains settled; returns {left RMS, right RMS}.
  std::pair<double, double> levels() {
    // This frame carries changes made since the last one, such as a new volume or a stop, to the
    // mix. The two blocks below then move the sound on by 0.2 s, so a source measured here has to
    // loop or be long enough to last.
    frames(1);
    std::vector<float> out(2 * 4800);
    audio.render(out.data(), 4800);  // first block glides to new gains
    audio.render(out.data(), 4800);
    return {test::rms(out, 0), test::rms(out, 1)};
  }

  Engine engine;
  AudioSystem audio{AudioSystemConfig{.useDevice = false, .sampleRate = kRate}};
  SceneObject* listener = nullptr;
};

TEST_F(AudioSystemTest, IsPlayingEndsWhenTheClipWouldAtAnyPitch) {
  struct Case {
    float pitch;
    int expectedFrames;  // a 0.5 s clip at 60 frames a second
  };
  // The clip holds 24000 samples and a frame covers 800 at pitch 1, giving 30 frames. Pitch 2 uses
  // 1600 a frame, giving 15, and pitch 0.5 uses 400, giving 60.
  for (Case c : {Case{1.0f, 30}, Case{2.0f, 15}, Case{0.5f, 60}}) {
    AudioSource* s = source(test::dcClip(kRate / 2));
    s->pitch = c.pitch;
    s->play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(framesUntilSilent(s), c.expectedFrames) << "pitch " << c.pitch;
  }
}

TEST_F(AudioSystemTest, LoopsPlayOnStopEndsAndPlayRestartsFromTheStart) {
  AudioSource* looped = source(test::dcClip(kRate / 10));
  looped->loop = true;
  looped->play();
  // One second, ten times the length of the clip.
  frames(60);
  EXPECT_TRUE(looped->isPlaying());
  looped->stop();
  EXPECT_FALSE(looped->isPlaying());
  EXPECT_EQ(levels().first, 0.0);

  AudioSource* once = source(test::dcClip(kRate / 2));
  once->play();
  // Twenty of the clip's 30 frames are used up here, so without a restart only 10 would remain.
  frames(20);
  once->play();  // restart: a full 0.5 s again
  EXPECT_EQ(framesUntilSilent(once), 30);
}

TEST_F(AudioSystemTest, VolumeAndListenerVolumeScaleTheMix) {
  AudioSource* s = source(test::dcClip(kRate / 10, 0.5f));
  s->loop = true;
  s->play();
  struct Case {
    float volume, master;
    double expectedRms;
  };
  // Expected is 0.5 (the clip) times the volume held to 0..1 times the master: 0.5 * 0.5 * 0.5 =
  // 0.125 for the fourth case.
  const Case cases[] = {
      {1.0f, 1.0f, 0.5}, {0.5f, 1.0f, 0.25}, {1.0f, 0.25f, 0.125}, {0.5f, 0.5f, 0.125},
      {1.0f, 0.0f, 0.0}, {3.0f, 1.0f, 0.5},  // volume held to 1
      {-1.0f, 1.0f, 0.0},                    // and to 0
  };
  for (const auto& c : cases) {
    s->volume = c.volume;
    AudioListener::setVolume(c.master);
    auto [l, r] = levels();
    EXPECT_NEAR(l, c.expectedRms, 1e-4) << "volume " << c.volume << " master " << c.master;
    EXPECT_NEAR(r, c.expectedRms, 1e-4);
  }
}

TEST_F(AudioSystemTest, MasterVolumeIsHeldToUnitRangeAndRefusesNaN) {
  AudioListener::setVolume(1.5f);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  AudioListener::setVolume(-0.5f);
  EXPECT_EQ(AudioListener::volume(), 0.0f);
  AudioListener::setVolume(0.25f);
  // The value before is 0.25, neither end of the range, so a NaN that was clamped to 0 or 1 would
  // show.
  AudioListener::setVolume(std::nanf(""));
  EXPECT_EQ(AudioListener::volume(), 0.25f);
}

TEST_F(AudioSystemTest, ThreeDimensionalSourcesFadeWithDistanceAndPanToTheirSide) {
  auto clip = test::dcClip(kRate / 10, 0.5f);
  // Each source is stopped and a frame run before returning, so the next measurement hears its own
  // source alone.
  auto levelAt = [&](Vec3 at, float blend) {
    AudioSource* s = source(clip, at, blend);
    s->loop = true;
    s->play();
    auto lv = levels();
    s->stop();
    frames(1);
    return lv;
  };
  // Inverse distance beyond minDistance (1 m): 4 m is a quarter, 16 m a sixteenth.
  // Straight ahead both ears hear the same, at OpenAL's centre pan level.
  auto near = levelAt(Vec3(0, 0, 1), 1);
  auto mid = levelAt(Vec3(0, 0, 4), 1);
  auto far = levelAt(Vec3(0, 0, 16), 1);
  EXPECT_NEAR(near.first, near.second, 1e-4);
  EXPECT_GT(near.first, 0.5 * 0.5) << "no quieter than -6 dB in the centre";
  EXPECT_LE(near.first, 0.5 * std::sqrt(0.5) + 1e-4) << "and no louder than equal power";
  EXPECT_NEAR(mid.first, near.first / 4, 1e-3);
  EXPECT_NEAR(far.first, near.first / 16, 1e-3);
  // 2D ignores distance and is full level in both ears; half-3D is half way.
  auto flat = levelAt(Vec3(0, 0, 16), 0);
  EXPECT_NEAR(flat.first, 0.5, 1e-3);
  EXPECT_NEAR(flat.second, 0.5, 1e-3);
  // Half blend averages the 2D gain of 1 with the 3D gain of 1/4 at 4 m: 0.625 of the near level.
  EXPECT_NEAR(levelAt(Vec3(0, 0, 4), 0.5f).first, near.first * (0.5 + 0.5 / 4), 1e-3);
  // To the listener's right: the right ear hears it, the left does not.
  auto right = levelAt(Vec3(2, 0, 0), 1);
  // At 2 m the clip's 0.5 is halved to 0.25, and all of it goes to the right ear.
  EXPECT_NEAR(right.second, 0.25, 1e-3);
  EXPECT_NEAR(right.first, 0.0, 1e-3);
  // Beyond maxDistance it gets no quieter.
  AudioSource* capped = source(clip, Vec3(0, 0, 100), 1);
  // The distance of 100 m counts as 10, so the level is a tenth of the one at 1 m rather than a
  // hundredth.
  capped->maxDistance = 10;
  capped->loop = true;
  capped->play();
  EXPECT_NEAR(levels().first, near.first / 10, 1e-3);
}

TEST_F(AudioSystemTest, ASourceAddedInCodeBehavesLikeOneFromContent) {
  auto* o = engine.createObject("Truck");
  auto* gear = o->addComponent<AudioSource>();  // enabled at once, no clip: nothing plays
  EXPECT_FALSE(gear->isPlaying());
  gear->playOnAwake = false;
  gear->setClip(test::dcClip(kRate / 4), "gear");
  frames(3);
  EXPECT_FALSE(gear->isPlaying()) << "playOnAwake only acts when enabled";
  gear->play();
  EXPECT_EQ(framesUntilSilent(gear), 15);

  // playOnAwake with a clip: plays as soon as it is enabled.
  auto* o2 = engine.createObject("Ambient");
  // Switching the object off first lets the clip be in place before the source is enabled, which
  // is the moment playOnAwake acts.
  o2->setActive(false);
  auto* amb = o2->addComponent<AudioSource>();
  amb->setClip(test::dcClip(kRate), "amb");
  EXPECT_FALSE(amb->isPlaying());
  o2->setActive(true);
  // No frame runs between enabling and this check: the source reports playing at once.
  EXPECT_TRUE(amb->isPlaying());
  o2->setActive(false);
  EXPECT_FALSE(amb->isPlaying()) << "disabling stops the sound";
  EXPECT_EQ(levels().first, 0.0);
}

TEST_F(AudioSystemTest, SwappingTheClipOfAPlayingSourceStopsIt) {
  AudioSource* s = source(test::dcClip(kRate));
  s->play();
  frames(2);
  s->setClip(test::dcClip(kRate), "other");
  frames(1);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_TRUE(s->isPlaying());
  // These frames show that the stop caused by the swap does not carry over and end the new play.
  frames(2);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSystemTest, ADestroyedSourceLeavesTheMix) {
  AudioSource* s = source(test::dcClip(kRate, 0.5f));
  s->loop = true;
  s->play();
  EXPECT_GT(levels().first, 0.4);
  // The source goes with its object, so s is not used after this.
  engine.destroy(&s->object());
  EXPECT_EQ(levels().first, 0.0);
}

TEST_F(AudioSystemTest, ContentNamesFieldsAndLoadsClipsByPath) {
  const TypeInfo* t = TypeRegistry::global().find("AudioSource");
  ASSERT_NE(t, nullptr);
  // Content refers to these fields by string, so renaming one in the registration breaks content
  // that the compiler cannot check.
  for (const char* f : {"clip", "volume", "pitch", "loop", "playOnAwake", "spatialBlend", "minDistance", "maxDistance"})
    EXPECT_NE(t->field(f), nullptr) << f;
  EXPECT_NE(t->op("play"), nullptr);
  EXPECT_NE(t->op("stop"), nullptr);

  Assets::setContentRoot(MP_CONTENT_DIR);
  auto clip = Assets::load<AudioClip>("sounds/coin.json");
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->duration(), 0.3, 1e-3);
  try {
    (void)Assets::load<AudioClip>("sounds/missing.wav");
    FAIL() << "a missing sound loaded";
  } catch (const AudioClipError& e) {
    EXPECT_NE(std::string(e.what()).find("sounds/missing.wav: cannot be read"), std::string::npos) << e.what();
  }
  // A path that climbs out of the content root is refused with an exception.
  EXPECT_THROW((void)Assets::load<AudioClip>("../outside.wav"), std::runtime_error);
}

// Headless runs: nothing is mixed, yet every sound keeps the timing a mix would give it.
TEST(UnheardAudio, SoundsKeepTheirTimingUnmixedUntilTheMixIsAskedFor) {
  registerAudioTypes();
  AudioListener::setVolume(1);
  Engine engine;
  AudioSystem audio{AudioSystemConfig{.useDevice = false, .sampleRate = kRate, .heard = false}};
  engine.addSystem(&audio);
  engine.createObject("Listener")->addComponent<AudioListener>();
  auto source = [&](std::shared_ptr<AudioClip> clip, bool loop) {
    auto* s = engine.createObject("Source")->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->loop = loop;
    s->setClip(std::move(clip), "test");
    s->play();
    return s;
  };
  auto framesUntilSilent = [&](AudioSource* s) {
    for (int n = 1; n <= 1000; ++n) {
      engine.frame(kFrame);
      if (!s->isPlaying()) return n;
    }
    return -1;
  };
  EXPECT_FALSE(audio.mixing());

  struct Case {
    float pitch, timeScale;
    int expectedFrames;  // a 0.5 s clip at 60 frames a second
  };
  // The last case freezes game time and still expects 30 frames: sounds run on real frame time,
  // not scaled time.
  for (Case c : {Case{1, 1, 30}, Case{2, 1, 15}, Case{0.5f, 1, 60}, Case{1, 0, 30}}) {
    engine.clock().timeScale = c.timeScale;
    AudioSource* s = source(test::dcClip(kRate / 2), false);
    s->pitch = c.pitch;
    EXPECT_EQ(framesUntilSilent(s), c.expectedFrames) << "pitch " << c.pitch << " time scale " << c.timeScale;
    // Unheard sounds hold no voice; their end is timed without one.
    EXPECT_EQ(audio.voicesInUse(), 0);
  }
  engine.clock().timeScale = 1;

  AudioSource* looped = source(test::dcClip(kRate / 10, 0.5f), true);
  AudioSource* once = source(test::dcClip(kRate / 2, 0.5f), false);
  // Fifteen frames take the once-clip to its middle, leaving 15 for the count after capture
  // starts.
  for (int i = 0; i < 15; ++i) engine.frame(kFrame);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_EQ(audio.voicesInUse(), 0);

  // Capturing mixes from here on; the half-played clip goes on from where it is.
  std::vector<float> heard;
  audio.captureTo(&heard);
  EXPECT_TRUE(audio.mixing());
  EXPECT_EQ(framesUntilSilent(once), 15);
  // The once-clip has ended and given up its voice; the looped one keeps its own.
  EXPECT_EQ(audio.voicesInUse(), 1);
  // The vector holds two floats per stereo frame, so size / 4 is the middle of the capture and the
  // start is left out. Two clips of 0.5 add up to 1.0.
  EXPECT_NEAR(test::rms(heard, 0, heard.size() / 4), 1.0, 0.01) << "both clips while the once-clip lasts";

  // Ending the capture gives the voices back by the next frame, while the loop keeps playing by
  // timing alone.
  audio.captureTo(nullptr);
  engine.frame(kFrame);
  EXPECT_EQ(audio.voicesInUse(), 0);
  EXPECT_TRUE(looped->isPlaying());

  // So does rendering by hand.
  std::vector<float> out(2 * 4800);
  audio.render(out.data(), 4800);
  audio.render(out.data(), 4800);
  EXPECT_TRUE(audio.mixing());
  // Only the looped clip is left, so the level is its own 0.5. The first block is overwritten by
  // the second, which keeps the start of the mix out of the measurement.
  EXPECT_NEAR(test::rms(out, 0), 0.5, 1e-3);
}

}  // namespace
}  // namespace mp
