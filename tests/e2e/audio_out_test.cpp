// What a run sounds like, through --audio-out: the mixed output of whole runs
// of the real executable, listened to for the engine, the horn and the win.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "../support/process_run.h"
#include "engine/audio/wav_reader.h"
#include "engine/prefs/pref_store.h"

namespace {

namespace fs = std::filesystem;

const std::string kReplays = std::string(MP_E2E_DIR) + "/replays/";

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("mp_audio_e2e_" + std::to_string(getpid()) + "_" + name);
}

/// A run's sound, both ears summed, and how it ended.
struct Heard {
  mp::test::ProcessRun run;
  std::vector<float> mono;
  int rate = 0;
  double seconds() const { return rate ? double(mono.size()) / rate : 0; }

  /// Amplitude of the sine at `hz` in [t0, t1) s: the largest within 1% of it,
  /// as a playing source may be pitched a little by the doppler shift.
  double tone(double hz, double t0, double t1) const {
    size_t from = std::min(mono.size(), size_t(t0 * rate)), to = std::min(mono.size(), size_t(t1 * rate));
    double best = 0;
    for (double f : {hz * 0.99, hz * 0.995, hz, hz * 1.005, hz * 1.01}) {
      const double k = 2 * std::cos(2 * std::numbers::pi * f / rate);
      double s1 = 0, s2 = 0;
      for (size_t i = from; i < to; ++i) {
        const double s0 = mono[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
      }
      if (to > from) best = std::max(best, 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(to - from));
    }
    return best;
  }
  /// The loudest whole frequency from 25 to 200 Hz in [t0, t1): where an engine sits.
  std::pair<int, double> engine(double t0, double t1) const {
    std::pair<int, double> best{0, 0};
    for (int f = 25; f <= 200; ++f)
      if (double a = tone(f, t0, t1); a > best.second) best = {f, a};
    return best;
  }
};

Heard listen(const std::string& args, const std::string& tag,
             const std::vector<std::pair<std::string, int>>& stored = {}) {
  const fs::path wav = scratch(tag + ".wav"), prefs = scratch(tag + ".db");
  if (!stored.empty()) {
    auto s = mp::PrefStore::openFile(prefs);
    for (auto& [k, v] : stored) s->setInt(k, v);
    (void)s->flush();
  }
  Heard h;
  h.run = mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --headless --prefs " + prefs.string() +
                               " --audio-out " + wav.string() + " " + args);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
  if (!fs::exists(wav)) return h;
  mp::AudioClip clip = mp::loadWavFile(wav.string());
  fs::remove(wav);
  h.rate = clip.sampleRate();
  const auto& s = clip.samples();
  h.mono.resize(clip.frames());
  for (size_t i = 0; i < h.mono.size(); ++i) h.mono[i] = clip.channels() == 2 ? s[2 * i] + s[2 * i + 1] : s[i];
  return h;
}

// A sound that plays is heard well above 5 % of full scale; silence, and
// other sounds' leakage into a note's frequency, stay under 1 %.
constexpr double kHeard = 0.05, kNotHeard = 0.01;

TEST(AudioOut, TheTruckEngineRunsAndRisesWithTheThrottleAndTheHornSoundsOnlyWhileHeld) {
  Heard h = listen("--scene MainLevel --seconds 6 --replay " + kReplays + "truck_throttle_horn.txt", "truck");
  ASSERT_EQ(h.run.code, 0) << h.run.err;
  EXPECT_EQ(h.rate, 48000);
  EXPECT_NEAR(h.seconds(), 6.0, 0.02) << "one frame's sound for every frame of the run";

  auto idle = h.engine(0.1, 0.5), revving = h.engine(2.0, 2.8);
  EXPECT_GT(idle.second, kNotHeard) << "the engine idles at " << idle.first << " Hz";
  EXPECT_GT(revving.second, kNotHeard);
  EXPECT_GT(revving.first, idle.first * 1.2) << "the throttle raises the engine's pitch";

  // The horn's upper note (277.2 Hz).
  EXPECT_LT(h.tone(277.2, 0.1, 3.9), kNotHeard) << "no horn before H";
  EXPECT_GT(h.tone(277.2, 4.1, 4.9), kHeard) << "the horn while H is held";
  EXPECT_LT(h.tone(277.2, 5.3, 6.0), kNotHeard) << "and not after it is let go";
}

TEST(AudioOut, TheWinSoundPlaysWhenTheBusParksAndNotBefore) {
  const std::string drive = "--scene \"Parking Mode city\" --replay " + kReplays + "parking_level0.txt";
  // The win's frame: the sound of a run that stops at the win line ends there.
  Heard toWin = listen(drive + " --seconds 30 --until \"Game Win\"", "until");
  ASSERT_EQ(toWin.run.code, 0) << toWin.run.err;
  const double won = toWin.seconds();
  ASSERT_GT(won, 5.0);

  Heard h = listen(drive + " --seconds " + std::to_string(won + 2), "win");
  ASSERT_EQ(h.run.code, 0) << h.run.err;
  EXPECT_NE(h.run.out.find("Game Win"), std::string::npos);
  auto bus = h.engine(1.0, 2.0);
  EXPECT_GT(bus.second, kNotHeard) << "the bus engine";
  // The win jingle climbs 523, 659, 784 and 1046 Hz. Its 784 Hz note is checked
  // in quarter seconds up to the win (the coins' chime sweeps through 1046).
  for (double t = 0; t + 0.25 < won - 0.05; t += 0.25) {
    SCOPED_TRACE(t);
    EXPECT_LT(h.tone(783.99, t, t + 0.25), kNotHeard);
  }
  EXPECT_GT(h.tone(523.25, won - 0.05, won + 0.2), kHeard);
  EXPECT_GT(h.tone(783.99, won + 0.15, won + 0.45), kHeard);
  EXPECT_GT(h.tone(1046.5, won + 0.3, won + 0.8), kHeard);
}

TEST(AudioOut, TheGaragePreviewsAPressedHornAndTheLevelSoundsTheChosenOneOnH) {
  // The air horn sounds 311 Hz; the bus template's own horn has an upper note of 277.2 Hz.
  const fs::path script = scratch("horn.txt");
  std::ofstream(script) << "1.2 click \"Canvas/Main Panel/Side/Actions/Garage\"\n"
                           "1.6 click \"Canvas/Garage Panel/Customise/Tabs/Horns Tab\"\n"
                           "2.0 click BusSelection.hornButtons[1]\n"
                           "4.0 click \"Canvas/Garage Panel/Top Bar/Back\"\n"
                           "4.3 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                           "4.6 click \"Canvas/Mode Panel/Modes/City Parking\"\n"
                           "4.9 click LevelManager.buttons[0]\n"
                           "9.0 key H down\n9.1 key H up\n";
  Heard h = listen("--scene MainManu --seconds 11 --replay " + script.string(), "horn",
                   {{"Air HornBus1", 1}, {"Bus1thisHorn", 1}});
  fs::remove(script);
  ASSERT_EQ(h.run.code, 0) << h.run.err;
  EXPECT_LT(h.tone(311.1, 0.2, 1.9), kNotHeard) << "no horn before the press";
  EXPECT_GT(h.tone(311.1, 2.05, 2.8), kHeard) << "the pressed horn's preview in the garage";
  EXPECT_LT(h.tone(311.1, 5.0, 8.9), kNotHeard) << "quiet until H";
  EXPECT_GT(h.tone(311.1, 9.05, 9.8), kHeard) << "H sounds the horn chosen for the bus";
  EXPECT_LT(h.tone(277.2, 9.05, 9.8), kNotHeard) << "not the bus's own";
}

TEST(AudioOut, AFileThatCannotBeWrittenStopsTheRunBeforeItStarts) {
  auto r = mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --headless --seconds 1 --prefs " +
                                scratch("x.db").string() + " --audio-out " + scratch("nowhere/a.wav").string());
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(scratch("x.db").string() + suffix);
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("--audio-out: cannot write \"" + scratch("nowhere/a.wav").string() + "\""), std::string::npos)
      << r.err;
}

}  // namespace
