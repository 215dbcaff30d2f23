/*
 * Drives the sound synthesizer from JSON text to finished samples and measures the result instead
 * of comparing it with stored audio. Text goes through parseSynthText, which throws AudioClipError
 * on a bad description, and then synthesize, which returns a clip. Pitch is judged by counting
 * zero crossings, loudness by peaks and smoothness by sample-to-sample steps. The last tests go
 * through loadSynthFile, where rendering may wait until samples are asked for. Whether it waits is
 * a setting that outlives a single load and that creating an AudioSystem changes, so the order of
 * those steps matters.
 */
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "audio_test_support.h"
#include "engine/audio/audio_system.h"

namespace mp {
namespace {

// Returns a marker instead of failing when the text parses, so a case that is wrongly accepted
// shows up as a plain string mismatch. Exceptions of other types pass through and fail the test.
std::string errorOf(const std::string& text) {
  try {
    (void)parseSynthText(text, "x.json");
  } catch (const AudioClipError& e) {
    return e.what();
  }
  return "(parsed)";
}

TEST(Synth, ABadFieldNamesTheFileTheFieldAndWhatIsWrong) {
  struct Case {
    const char* text;
    const char* message;  // after "x.json: "
  };
  // Paths count layers from 0, so a bad second layer is reported under /layers/1. The messages are
  // compared whole: adding a field or a wave type to the synth changes the "known" and "one of"
  // lists here too.
  const Case cases[] = {
      {R"([1, 2])", "/: expected an object, got a list"},
      {R"({"layers": [{"wave": "sine"}]})", "/duration: required number is missing"},
      {R"({"duration": "1", "layers": [{"wave": "sine"}]})", "/duration: expected a number, got a string"},
      {R"({"duration": 0, "layers": [{"wave": "sine"}]})", "/duration: 0 is outside 0.001..60"},
      {R"({"duration": 1})", "/layers: required list of layers is missing"},
      {R"({"duration": 1, "layers": []})", "/layers: expected a non-empty list of layers"},
      {R"({"duration": 1, "sampleRate": 44100.5, "layers": [{"wave": "sine"}]})",
       "/sampleRate: expected an integer, got a number"},
      {R"({"duration": 1, "lopp": true, "layers": [{"wave": "sine"}]})",
       "/lopp: unknown field (known: duration, sampleRate, volume, loop, loopCrossfade, layers)"},
      {R"({"duration": 1, "layers": [{"frequency": 200}]})",
       "/layers/0/wave: required field is missing (sine, square, saw, triangle, noise)"},
      {R"({"duration": 1, "layers": [{"wave": "sinus"}]})",
       "/layers/0/wave: unknown value \"sinus\" (one of sine, square, saw, triangle, noise)"},
      {R"({"duration": 1, "layers": [{"wave": "sine"}, {"wave": "saw", "frequency": -5}]})",
       "/layers/1/frequency: -5 is outside 0.01..22050"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "sweep": "log"}]})",
       "/layers/0/sweep: unknown value \"log\" (one of linear, exponential)"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "envelope": {"sustain": 2}}]})",
       "/layers/0/envelope/sustain: 2 is outside 0..1"},
      {R"({"duration": 1, "layers": [{"wave": "noise", "filter": {"type": "lowpass", "cutoff": 30000}}]})",
       "/layers/0/filter/cutoff: 30000 is outside 1..21829.5"},
      {R"({"duration": 1, "layers": [{"wave": "noise", "filter": {"cutoff": 300}}]})",
       "/layers/0/filter/type: required field is missing (lowpass, highpass, bandpass)"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "repeat": 3}]})",
       "/layers/0/interval: required number is missing"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "tremolo": {"rate": 5}}]})",
       "/layers/0/tremolo/depth: required number is missing"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "volum": 1}]})",
       "/layers/0/volum: unknown field (known: wave, frequency, frequencyEnd, sweep, volume, start, duration, duty, "
       "seed, envelope, filter, tremolo, vibrato, repeat, interval)"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "start": 2}]})", "/layers/0/start: 2 is outside 0..1"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), std::string("x.json: ") + c.message) << c.text;
}

TEST(Synth, BrokenJsonSaysWhereTheSyntaxFails) {
  std::string e = errorOf("{\n  \"duration\": 1,\n  \"layers\": [ }\n");
  // rfind with position 0 can match only at the start, which makes this a prefix test. The rest of
  // the message is left free apart from the line number.
  EXPECT_EQ(e.rfind("x.json: not valid JSON: ", 0), 0u) << e;
  EXPECT_NE(e.find("line 3"), std::string::npos) << e;
}

// Upward zero crossings per second in [from, to) seconds.
double crossingsPerSecond(const AudioClip& c, double from, double to) {
  auto& s = c.samples();
  // The end is clamped to the clip but the division below still uses the full window, so a window
  // reaching past the end would read low. Samples are taken as frames, which holds for mono clips
  // only.
  size_t a = size_t(from * c.sampleRate()), b = std::min(s.size(), size_t(to * c.sampleRate()));
  int n = 0;
  // A rise needs a negative sample before it, so a tone starting at zero does not count its first
  // one. That can leave the count one short, which the callers' tolerances absorb.
  for (size_t i = a + 1; i < b; ++i) n += s[i - 1] < 0 && s[i] >= 0;
  return n / (to - from);
}

TEST(Synth, OscillatorsSweepsAndEnvelopesShapeTheSound) {
  auto make = [](const std::string& layer, const std::string& top = "") {
    return synthesize(parseSynthText(R"({"duration": 1, "sampleRate": 48000, )" + top + R"("layers": [)" + layer + "]}", "t"), "t");
  };
  AudioClip tone = make(R"({"wave": "sine", "frequency": 440, "volume": 0.5})");
  EXPECT_EQ(tone.frames(), 48000u);
  EXPECT_EQ(tone.sampleRate(), 48000);
  EXPECT_NEAR(crossingsPerSecond(tone, 0, 1), 440, 2);
  EXPECT_NEAR(test::peak(tone.samples()), 0.5, 0.01);

  // From 200 to 800 Hz in one second is a factor of 4, so the pitch at time t is 200 * 4^t. Each
  // window is compared with the pitch at its middle: about 214 Hz at 0.05 s and 746 Hz at 0.95 s.
  // A window of 0.1 s resolves only steps of 10 Hz, hence the wide tolerances.
  AudioClip sweep = make(R"({"wave": "square", "frequency": 200, "frequencyEnd": 800, "sweep": "exponential"})");
  EXPECT_NEAR(crossingsPerSecond(sweep, 0.0, 0.1), 200 * std::pow(4.0, 0.05), 15);
  EXPECT_NEAR(crossingsPerSecond(sweep, 0.9, 1.0), 200 * std::pow(4.0, 0.95), 30);

  // A short layer later in the clip: silence before it, sound inside, silence after.
  AudioClip blip = make(R"({"wave": "triangle", "frequency": 1000, "start": 0.5, "duration": 0.1,
                            "envelope": {"attack": 0.01, "release": 0.01}})");
  auto level = [&](double from, double to) {
    double p = 0;
    for (size_t i = size_t(from * 48000); i < size_t(to * 48000); ++i) p = std::max(p, double(std::abs(blip.samples()[i])));
    return p;
  };
  // Exact zero is expected, not just a low level: nothing may be added to the mix before the layer
  // starts.
  EXPECT_EQ(level(0, 0.5), 0.0);
  // The layer runs from 0.5 to 0.6 s. This window keeps clear of the 10 ms attack and release, and
  // the next one starts 10 ms after the layer's end.
  EXPECT_GT(level(0.52, 0.58), 0.9);
  EXPECT_EQ(level(0.61, 1.0), 0.0);

  // A low-pass takes the fizz out of noise: much smaller sample-to-sample steps.
  auto roughness = [](const AudioClip& c) {
    // Mean absolute step between neighbouring samples, which grows with high-frequency content.
    double d = 0;
    for (size_t i = 1; i < c.frames(); ++i) d += std::abs(c.samples()[i] - c.samples()[i - 1]);
    return d / double(c.frames());
  };
  // Both clips use the same seed, so the filter is the only difference between them.
  AudioClip noise = make(R"({"wave": "noise", "seed": 5})");
  AudioClip dull = make(R"({"wave": "noise", "seed": 5, "filter": {"type": "lowpass", "cutoff": 300}})");
  EXPECT_LT(roughness(dull), roughness(noise) / 10);
  EXPECT_EQ(make(R"({"wave": "noise", "seed": 5})").samples(), noise.samples()) << "noise must be reproducible";
}

TEST(Synth, LoopsMeetThemselvesWithoutAClick) {
  // 45.3 Hz does not fit a 1 s loop; the synth snaps it to whole cycles and cross-fades noise.
  for (const char* layer : {R"({"wave": "saw", "frequency": 45.3, "filter": {"type": "lowpass", "cutoff": 400}})",
                            R"({"wave": "noise", "filter": {"type": "lowpass", "cutoff": 500}})"}) {
    std::string text = std::string(R"({"duration": 1, "loop": true, "layers": [)") + layer + "]}";
    AudioClip c = synthesize(parseSynthText(text, "loop"), "loop");
    auto& s = c.samples();
    // The largest step inside the clip is the yardstick for the seam. The low-pass matters here: a
    // raw saw's own jump would make the yardstick so large that nearly any seam would pass.
    double largestStep = 0;
    for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, double(std::abs(s[i] - s[i - 1])));
    // When the loop wraps, the last sample is followed by the first, so this is the step heard
    // there. Without snapping, 45.3 cycles would end 0.3 of a cycle away from the start.
    double seam = std::abs(s.front() - s.back());
    EXPECT_LE(seam, largestStep * 1.5) << layer;
    // A silent clip would meet the seam check with 0 <= 0.
    EXPECT_GT(test::peak(s), 0.05) << layer;
  }
}

TEST(Synth, EveryShippedSoundRendersAudibleAndUnclipped) {
  namespace fs = std::filesystem;
  int count = 0;
  for (auto& entry : fs::directory_iterator(std::string(MP_CONTENT_DIR) + "/sounds")) {
    if (entry.path().extension() != ".json") continue;
    ++count;
    std::string name = entry.path().filename().string();
    AudioClip c = loadSynthFile(entry.path().string());
    EXPECT_GT(c.duration(), 0.05) << name;
    double p = test::peak(c.samples());
    EXPECT_GT(p, 0.05) << name << " is nearly silent";
    size_t clipped = 0;
    // Fewer than one sample in a thousand may reach full scale; for 48000 samples that means at
    // most 47.
    for (float x : c.samples()) clipped += std::abs(x) >= 1.0f;
    EXPECT_LT(double(clipped), 0.001 * double(c.samples().size())) << name << " clips";
  }
  // Keeps the test from passing on an empty folder, where the loop would check nothing.
  EXPECT_GE(count, 9) << "engine loop, horn, air brake, coin, win, crash, gear shift, wind, birds";
}

TEST(Synth, AFileIsCheckedOnLoadAndRenderedOnceOnFirstUse) {
  std::string path = std::string(MP_CONTENT_DIR) + "/sounds/coin.json";
  setSynthRenderedOnLoad(false);  // as no audio system (or an unheard one) leaves it
  AudioClip lazy = loadSynthFile(path);
  EXPECT_FALSE(lazy.hasSamples()) << "nothing rendered until the samples are asked for";
  std::ifstream in(path);
  // The reference clip is built straight from the text, so it does not depend on the load setting.
  std::stringstream text;
  text << in.rdbuf();
  AudioClip eager = synthesize(parseSynthText(text.str(), path), path);
  // Length and rate are asked for before samples(), so a clip has to answer them from its
  // description.
  EXPECT_EQ(lazy.frames(), eager.frames());
  EXPECT_DOUBLE_EQ(lazy.duration(), eager.duration());
  EXPECT_EQ(lazy.sampleRate(), eager.sampleRate());
  // The copy is taken before anything is rendered. Rendering through the original must then reach
  // the copy, and the equal data pointers below show one buffer rather than two equal ones.
  AudioClip copy = lazy;
  EXPECT_EQ(lazy.samples(), eager.samples());
  EXPECT_TRUE(copy.hasSamples()) << "copies share one rendering";
  EXPECT_EQ(copy.samples().data(), lazy.samples().data());

  // A run that is heard renders soon after the load, off the loading thread,
  // so a first play does not stall; the rendering is the one asked for later.
  {
    // No device is opened, yet this system still counts as heard, unlike the silent() one further
    // down.
    AudioSystem heard(AudioSystemConfig{.useDevice = false});
    AudioClip soon = loadSynthFile(path);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls hasSamples() because samples() would render the clip itself and hide a background
    // rendering that never came. The deadline turns that case into a failure instead of a hang.
    while (!soon.hasSamples() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(soon.hasSamples()) << "rendered without being asked";
    EXPECT_EQ(soon.samples(), eager.samples());
    // Created while the heard system is still alive: the newer one decides how later loads behave.
    AudioSystem silent(AudioSystemConfig::silent());
    EXPECT_FALSE(loadSynthFile(path).hasSamples());
  }

  // A bad description still fails when it loads, not when it first plays.
  auto bad = std::filesystem::path(MP_BINARY_DIR) / "synth_test_bad.json";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // load reads it.
  std::ofstream(bad) << R"({"duration": 1, "layers": [{"wave": "kazoo"}]})";
  EXPECT_THROW((void)loadSynthFile(bad.string()), AudioClipError);
}

}  // namespace
}  // namespace mp
