// What OpenAL Soft's loopback device renders, frame by frame: distance, pitch,
// doppler, the master volume, stops, focus, the voice pool, and a streamed
// Vorbis loop.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio_test_support.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/core/engine.h"

namespace mp {
namespace {

using test::kRate;
constexpr double kFrame = 1.0 / 60.0;
constexpr size_t kFrameSamples = kRate / 60;  // stereo frames rendered per 1/60 s

/// Frequency of stereo frames [from, to) (both ears together), from rising zero crossings.
double frequency(const std::vector<float>& st, size_t from, size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    float a = st[2 * (i - 1)] + st[2 * i - 1], b = st[2 * i] + st[2 * i + 1];
    if (a < 0 && b >= 0) {
      double t = double(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    registerAudioTypes();
    AudioListener::setVolume(1);
    engine.addSystem(&audio);
    listener = engine.createObject("Listener");
    listener->addComponent<AudioListener>();
    audio.captureTo(&heard);
  }
  void TearDown() override {
    AudioListener::setVolume(1);
    engine.removeSystem(&audio);
  }
  AudioSource* source(std::shared_ptr<AudioClip> clip, Vec3 at = Vec3(0), float blend = 0, bool loop = true) {
    auto* o = engine.createObject("Source");
    o->setPosition(at);
    auto* s = o->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->spatialBlend = blend;
    s->loop = loop;
    s->setClip(std::move(clip), "test");
    s->play();
    return s;
  }
  /// Runs n frames and returns what they rendered.
  std::vector<float> frames(int n) {
    heard.clear();
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
    return heard;
  }

  Engine engine;
  AudioSystem audio{AudioSystemConfig{.useDevice = false, .sampleRate = kRate}};
  SceneObject* listener = nullptr;
  std::vector<float> heard;
};

TEST_F(Loopback, ASourceNearTheListenerIsLouderThanFarAway) {
  auto tone = test::sineClip(0.5, 500);
  std::vector<double> level;
  for (float d : {1.0f, 2.0f, 4.0f, 8.0f, 16.0f}) {
    AudioSource* s = source(tone, {0, 0, d}, 1);
    frames(2);
    level.push_back(test::rms(frames(6), 0));
    engine.destroy(&s->object());
    frames(1);
  }
  std::cout << "[ figures  ] level (RMS) at 1, 2, 4, 8, 16 m:";
  for (double l : level) std::cout << ' ' << l;
  std::cout << '\n';
  for (size_t i = 1; i < level.size(); ++i) EXPECT_NEAR(level[i - 1] / level[i], 2.0, 0.02) << "-6 dB per doubling";
}

TEST_F(Loopback, PitchTwoDoublesTheFrequencyOfATone) {
  auto tone = test::sineClip(0.5, 440);
  AudioSource* s = source(tone);
  frames(2);
  double base = frequency(frames(12), 0, 12 * kFrameSamples);
  s->pitch = 2;
  frames(2);
  double doubled = frequency(frames(12), 0, 12 * kFrameSamples);
  std::cout << "[ figures  ] pitch 1: " << base << " Hz, pitch 2: " << doubled << " Hz, ratio " << doubled / base
            << '\n';
  EXPECT_NEAR(base, 440, 1);
  EXPECT_NEAR(doubled / base, 2.0, 0.005);
  s->pitch = 6;  // the truck's engine at full revs
  frames(2);
  EXPECT_NEAR(frequency(frames(12), 0, 12 * kFrameSamples) / base, 6.0, 0.02);
  s->pitch = 25;  // past the top: held there, said once
  ::testing::internal::CaptureStderr();
  frames(2);
  double top = frequency(frames(12), 0, 12 * kFrameSamples) / base;
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NEAR(top, AudioSource::kMaxPitch, 0.05);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("pitch 25 held to 10"), std::string::npos) << err;
}

TEST_F(Loopback, APassingSourceShiftsUpThenDown) {
  // 1 kHz passing 5 m in front of the listener at 40 m/s, from 40 m left to 40 m right.
  constexpr float kSpeed = 40;
  auto tone = test::sineClip(1.0, 1000);
  AudioSource* s = source(tone, {-40, 0, 5}, 1);
  s->maxDistance = 1000;
  frames(1);
  std::vector<float> all;
  std::vector<float> x;
  for (int i = 0; i < 120; ++i) {
    s->object().setPosition({-40 + kSpeed * float(kFrame) * float(i + 1), 0, 5});
    auto f = frames(1);
    all.insert(all.end(), f.begin(), f.end());
    x.push_back(s->object().position().x);
  }
  // Well before and well after the pass: 6 frames each side.
  double approaching = frequency(all, 6 * kFrameSamples, 18 * kFrameSamples);
  double receding = frequency(all, 102 * kFrameSamples, 114 * kFrameSamples);
  std::cout << "[ figures  ] 1000 Hz passing at 40 m/s: " << approaching << " Hz approaching, " << receding
            << " Hz receding\n";
  // c / (c - v cos a): at 30 m before the pass, cos a = 30 / sqrt(30^2 + 5^2).
  double c = 343.3, cosA = 30 / std::sqrt(30.0 * 30 + 25);
  EXPECT_NEAR(approaching, 1000 * c / (c - kSpeed * cosA), 8);
  EXPECT_NEAR(receding, 1000 * c / (c + kSpeed * cosA), 8);
}

TEST_F(Loopback, AListenerMovingTowardASourceHearsItHigher) {
  // The listener drives at 40 m/s straight at a still 1 kHz source: (c + v) / c.
  constexpr float kSpeed = 40;
  AudioSource* s = source(test::sineClip(1.0, 1000), {0, 0, 60}, 1);
  s->maxDistance = 1000;
  frames(1);
  std::vector<float> all;
  for (int i = 0; i < 30; ++i) {
    listener->setPosition({0, 0, kSpeed * float(kFrame) * float(i + 1)});
    auto f = frames(1);
    all.insert(all.end(), f.begin(), f.end());
  }
  EXPECT_NEAR(frequency(all, 6 * kFrameSamples, 24 * kFrameSamples), 1000 * (343.3 + kSpeed) / 343.3, 8);
}

TEST_F(Loopback, StereoClipsPlayIn3DAsTheirMonoMix) {
  // Left 0.6 and right 0.2 in phase: the 3D voice hears 0.4, as a mono clip of 0.4.
  auto mono = test::sineClip(0.5, 300, 0.4f);
  std::vector<float> lr(2 * mono->frames());
  for (size_t i = 0; i < mono->frames(); ++i) {
    lr[2 * i] = 1.5f * mono->samples()[i];
    lr[2 * i + 1] = 0.5f * mono->samples()[i];
  }
  auto stereo = std::make_shared<AudioClip>("lr", 2, kRate, lr);
  const std::string path = std::string(MP_BINARY_DIR) + "/stereo_test.ogg";
  {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, lr.data(), sf_count_t(mono->frames()));
    sf_close(f);
  }
  auto levelOf = [&](std::shared_ptr<AudioClip> clip) {
    AudioSource* s = source(std::move(clip), {0, 0, 1}, 1);
    frames(2);
    double level = test::rms(frames(30), 0);  // the whole half second
    engine.destroy(&s->object());
    frames(1);
    return level;
  };
  double expected = levelOf(mono);
  EXPECT_NEAR(levelOf(stereo) / expected, 1.0, 0.01);
  EXPECT_NEAR(levelOf(loadAudioClip(path)) / expected, 1.0, 0.03) << "streamed";
}

TEST_F(Loopback, TheMasterVolumeScalesTheOutput) {
  source(test::sineClip(0.5, 300));
  frames(2);
  double full = test::rms(frames(6), 0);
  AudioListener::setVolume(0.5f);
  frames(1);
  double half = test::rms(frames(6), 0);
  AudioListener::setVolume(0);
  frames(1);
  EXPECT_GT(full, 0.3);
  EXPECT_NEAR(half / full, 0.5, 0.005);
  EXPECT_EQ(test::peak(frames(3)), 0.0);
}

TEST_F(Loopback, AStoppedOrDestroyedSourceIsSilentInItsFrame) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "stopped");
    AudioSource* s = source(test::dcClip(kRate, 0.5f), {0, 0, 2}, 1);
    EXPECT_GT(test::rms(frames(3), 0), 0.1);
    if (destroy) engine.destroy(&s->object());
    else s->stop();
    EXPECT_EQ(test::peak(frames(1)), 0.0);
    EXPECT_EQ(audio.voicesInUse(), 0);
  }
}

TEST_F(Loopback, SoundFollowsRealTimeWhileTheGameIsPaused) {
  engine.clock().timeScale = 0;
  AudioSource* s = source(test::dcClip(kRate / 2), {}, 0, false);
  int n = 0;
  while (s->isPlaying() && n < 100) {
    EXPECT_GT(test::peak(frames(1)), 0.0) << "frame " << n;
    ++n;
  }
  EXPECT_EQ(n, 30) << "half a second of frames";
}

TEST_F(Loopback, LosingFocusPausesEverySoundAndRegainingResumesIt) {
  AudioSource* once = source(test::dcClip(kRate / 2), {}, 0, false);
  AudioSource* far = source(test::dcClip(kRate), {0, 0, 3}, 1);
  frames(10);
  engine.notifyFocus(false);
  std::vector<float> paused(2 * 4800);
  audio.render(paused.data(), 4800);
  EXPECT_EQ(test::peak(paused), 0.0);
  frames(120);
  EXPECT_TRUE(once->isPlaying()) << "a paused sound does not run out";
  EXPECT_TRUE(far->isPlaying());
  engine.notifyFocus(true);
  int more = 0;
  while (once->isPlaying() && more < 100) {
    frames(1);
    ++more;
  }
  EXPECT_EQ(more, 20) << "the rest of the half second after the 10 frames before the pause";
}

TEST_F(Loopback, WhenVoicesRunShortTheMostImportantAreHeard) {
  engine.removeSystem(&audio);
  AudioSystem two(AudioSystemConfig{.useDevice = false, .sampleRate = kRate, .voices = 2});
  engine.addSystem(&two);
  two.captureTo(&heard);
  AudioSource* quiet = source(test::sineClip(0.5, 200), {0, 0, 20}, 1);
  AudioSource* loud = source(test::sineClip(0.5, 400), {0, 0, 1}, 1);
  AudioSource* vital = source(test::sineClip(0.5, 800, 0.5f), {0, 0, 40}, 1);
  vital->priority = 0;
  loud->priority = 1;  // so that muting it below does not demote it
  AudioSource* ending = source(test::dcClip(kRate / 4), {0, 0, 50}, 1, false);
  frames(2);
  EXPECT_EQ(two.voicesInUse(), 2);
  EXPECT_TRUE(quiet->isPlaying()) << "goes on without a voice";
  // Only the two kept are in the mix: silencing them leaves silence.
  loud->volume = 0;
  vital->volume = 0;
  frames(1);
  EXPECT_EQ(test::peak(frames(1)), 0.0);
  // A freed voice goes to the next in rank, and the silent one ended on time.
  int n = 4;
  while (ending->isPlaying() && n < 100) {
    frames(1);
    ++n;
  }
  EXPECT_EQ(n, 15) << "a quarter second, heard or not";
  engine.destroy(&vital->object());
  loud->volume = 1;
  frames(2);
  auto mix = frames(6);
  EXPECT_GT(test::rms(mix, 0), 0.01) << "the quiet source has a voice now";
  engine.removeSystem(&two);
  engine.addSystem(&audio);
}

TEST_F(Loopback, AVorbisClipStreamsAndLoopsWithoutAGapOrAClick) {
  // Half a second of 480 Hz at 48 kHz: 240 whole cycles, so the loop's seam
  // continues the wave.
  namespace fs = std::filesystem;
  const std::string path = (fs::path(MP_BINARY_DIR) / "loop_test.ogg").string();
  {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    auto tone = test::sineClip(0.5, 480);
    sf_writef_float(f, tone->samples().data(), sf_count_t(tone->frames()));
    sf_close(f);
  }
  auto clip = loadAudioClip(path);
  ASSERT_TRUE(clip->isStreamed());
  EXPECT_TRUE(clip->samples().empty()) << "not decoded into memory";
  EXPECT_NEAR(clip->duration(), 0.5, 1e-3);
  AudioSource* s = source(clip);
  auto out = frames(150);  // 2.5 s: five times round
  EXPECT_TRUE(s->isPlaying());
  size_t n = out.size() / 2;
  ASSERT_EQ(n, 150 * kFrameSamples);
  // No gap: every millisecond holds the tone. No click: no step larger than the
  // tone's own steepest, with room for the codec's noise.
  const double steepest = 2 * M_PI * 480 * 0.5 / kRate;
  double worstStep = 0, quietest = 1;
  for (size_t i = 1; i < n; ++i) worstStep = std::max(worstStep, double(std::abs(out[2 * i] - out[2 * i - 2])));
  for (size_t w = 0; w + 48 <= n; w += 48) quietest = std::min(quietest, test::rms(out, 0, w, w + 48));
  std::cout << "[ figures  ] Vorbis loop: steepest step " << worstStep << " (tone " << steepest
            << "), quietest millisecond RMS " << quietest << '\n';
  EXPECT_LT(worstStep, 1.5 * steepest);
  EXPECT_GT(quietest, 0.25);
  EXPECT_NEAR(frequency(out, 0, n), 480, 0.5);
  // Not looping: it ends after its half second.
  AudioSource* once = source(clip, {}, 0, false);
  int frames60 = 0;
  while (once->isPlaying() && frames60 < 100) {
    frames(1);
    ++frames60;
  }
  EXPECT_EQ(frames60, 30);
}

}  // namespace
}  // namespace mp
