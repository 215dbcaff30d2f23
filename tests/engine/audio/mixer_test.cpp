/*
 * Renders small synthetic clips through a Mixer and checks both the float output and the ids it
 * reports as ended. Each test builds a list of VoiceState, hands it over with submit, moves time
 * on with mix or advance, then looks at the samples or at takeFinished. A submitted list is the
 * full set of wanted voices, so an id missing from the next list falls silent, and playId decides
 * whether a voice continues or starts anew.
 */
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include "audio_test_support.h"

namespace mp {
namespace {

using test::dcClip;
using test::kRate;

VoiceState voice(uint64_t id, std::shared_ptr<const AudioClip> clip, float pitch = 1, bool loop = false, float gain = 1) {
  VoiceState v;
  v.playId = id;
  v.clip = std::move(clip);
  v.pitch = pitch;
  v.loop = loop;
  v.gainLeft = v.gainRight = gain;
  return v;
}

// Left and right samples alternate in the buffer, so it holds two floats per frame.
std::vector<float> render(Mixer& m, int frames) {
  std::vector<float> out(2 * size_t(frames));
  m.mix(out.data(), frames);
  return out;
}

TEST(Mixer, PitchResamplesSoTheClipEndsSoonerOrLater) {
  struct Case {
    float pitch;
    int clipRate;
    size_t expectedFrames;  // output frames at 48 kHz for 4800 clip frames
  };
  const Case cases[] = {
      {1.0f, kRate, 4800}, {2.0f, kRate, 2400}, {0.5f, kRate, 9600},
      {1.0f, kRate / 2, 9600},  // a 24 kHz clip lasts its own duration at 48 kHz
      {6.0f, kRate, 800},       // the engine loop's top pitch
  };
  for (const auto& c : cases) {
    Mixer m(kRate);
    std::vector<VoiceState> s{voice(1, dcClip(4800, 0.5f, c.clipRate), c.pitch)};
    m.submit(s);
    auto out = render(m, 20000);
    // Clip frames consumed per output frame are pitch times clipRate / kRate: a half-rate clip
    // steps 0.5, so 4800 / 0.5 = 9600, and pitch 6 gives 4800 / 6 = 800.
    EXPECT_NEAR(double(test::soundingFrames(out)), double(c.expectedFrames), 1.0) << "pitch " << c.pitch;
    std::vector<uint64_t> done;
    m.takeFinished(done);
    EXPECT_EQ(done, std::vector<uint64_t>{1}) << "pitch " << c.pitch;
    // done still holds id 1 from the first call, so a size of one means nothing more was appended.
    m.takeFinished(done);
    EXPECT_EQ(done.size(), 1u) << "an end is reported once";
  }
}

TEST(Mixer, ALoopKeepsPlayingAndAStoppedVoiceFallsSilent) {
  Mixer m(kRate);
  std::vector<VoiceState> s{voice(7, dcClip(100), 1.3f, true)};
  m.submit(s);
  auto out = render(m, 10000);
  // At pitch 1.3 these 10000 frames cover 13000 clip frames, or 130 passes, with many wraps
  // landing between two samples.
  EXPECT_EQ(test::soundingFrames(out), 10000u);
  std::vector<uint64_t> done;
  m.takeFinished(done);
  EXPECT_TRUE(done.empty());
  s.clear();
  m.submit(s);  // the voice is no longer wanted
  EXPECT_EQ(test::soundingFrames(render(m, 1000)), 0u);
}

TEST(Mixer, KnownVoicesKeepTheirPlaceAndNewIdsStartFromTheBeginning) {
  // A ramp clip: its value tells where in the clip the mixer is.
  std::vector<float> ramp(48000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 48000.0f;
  auto clip = std::make_shared<AudioClip>("ramp", 1, kRate, ramp);
  Mixer m(kRate);
  std::vector<VoiceState> s{voice(1, clip)};
  m.submit(s);
  render(m, 4800);
  s = {voice(1, clip)};
  m.submit(s);
  // 4800 frames into the ramp the value is 4800 / 48000 = 0.1.
  EXPECT_NEAR(render(m, 1)[0], 0.1f, 1e-4) << "the same id continues";
  s = {voice(2, clip)};
  m.submit(s);
  EXPECT_NEAR(render(m, 1)[0], 0.0f, 1e-4) << "a new id restarts";
}

TEST(Mixer, GainsAndStereoChannelsReachTheirSides) {
  std::vector<float> samples(2 * 4800);
  for (size_t i = 0; i < 4800; ++i) samples[2 * i] = 0.4f, samples[2 * i + 1] = -0.2f;
  auto stereo = std::make_shared<AudioClip>("st", 2, kRate, samples);
  Mixer m(kRate);
  VoiceState v = voice(1, stereo);
  v.gainLeft = 0.5f;
  v.gainRight = 1.0f;
  std::vector<VoiceState> s{v};
  m.submit(s);
  auto out = render(m, 1000);
  EXPECT_NEAR(out[0], 0.2f, 1e-6);
  EXPECT_NEAR(out[1], -0.2f, 1e-6);
}

TEST(Mixer, LoudVoicesAreHeldToFullScale) {
  Mixer m(kRate);
  std::vector<VoiceState> s;
  for (uint64_t i = 1; i <= 4; ++i) s.push_back(voice(i, dcClip(4800, 0.9f)));
  m.submit(s);
  auto out = render(m, 100);
  // Four voices at 0.9 sum to 3.6, far beyond full scale.
  EXPECT_EQ(test::peak(out), 1.0);
}

TEST(Mixer, AdvanceMovesVoicesLikeMixingWithoutSound) {
  Mixer m(kRate);
  std::vector<VoiceState> s{voice(3, dcClip(4800), 2.0f)};
  m.submit(s);
  // At pitch 2 the clip lasts 4800 / 2 = 2400 frames, so 2399 stops one step short of the end.
  m.advance(2399);
  std::vector<uint64_t> done;
  m.takeFinished(done);
  EXPECT_TRUE(done.empty());
  m.advance(1);
  m.takeFinished(done);
  EXPECT_EQ(done, std::vector<uint64_t>{3});
}

}  // namespace
}  // namespace mp
