#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <thread>

#include "../../support/process_run.h"
#include "audio_test_support.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"

namespace mp {
namespace {

// The device path end to end: OpenAL Soft's null backend mixes on its own
// thread at the real rate, so the play state comes back from a real device.
TEST(AudioDevice, TheAudioThreadEndsASoundAndReportsItBack) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  Engine engine;
  AudioSystem audio(AudioSystemConfig{.useDevice = true, .sampleRate = 48000, .bufferFrames = 512});
  if (!audio.hasDevice()) GTEST_SKIP() << "OpenAL Soft's null backend is not available";
  engine.addSystem(&audio);
  auto* o = engine.createObject("Source");
  auto* s = o->addComponent<AudioSource>();
  s->setClip(test::dcClip(size_t(audio.sampleRate()) / 10), "tenth");
  s->play();
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  // A generous bound: the clip lasts 0.1 s; only a lost handoff takes seconds.
  while (s->isPlaying() && Clock::now() - start < std::chrono::seconds(5)) {
    engine.frame(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(s->isPlaying());
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90)) << "ended before the clip could have played";
  engine.removeSystem(&audio);
}

// Run in a process of its own (OpenAL reads its backend list once): no backend
// opens, so the first system warns, the second does not, and both are silent
// with sounds that still end on time.
TEST(AudioDevice, ADeviceThatDoesNotOpenWarnsOnceAndPlaysOnSilently) {
  if (!std::getenv("MP_AUDIO_DEVICE_CHILD")) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    test::ProcessRun r = test::runCommand("MP_AUDIO_DEVICE_CHILD=1 ALSOFT_DRIVERS=no-such-backend '" + self +
                                          "' --gtest_filter=AudioDevice.ADeviceThatDoesNotOpenWarnsOnceAndPlaysOnSilently");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "motorpool: warning: the audio device did not open; the game runs silent\n");
    return;
  }
  Engine engine;
  AudioSystem first(AudioSystemConfig{.useDevice = true});
  AudioSystem second(AudioSystemConfig{.useDevice = true});
  ASSERT_FALSE(first.hasDevice());
  ASSERT_FALSE(second.hasDevice());
  engine.addSystem(&second);
  auto* s = engine.createObject("Source")->addComponent<AudioSource>();
  s->setClip(test::dcClip(size_t(second.sampleRate()) / 10), "tenth");
  s->play();
  int frames = 0;
  while (s->isPlaying() && frames < 100) {
    engine.frame(1.0 / 60);
    ++frames;
  }
  EXPECT_EQ(frames, 6) << "a tenth of a second";
  engine.removeSystem(&second);
}

}  // namespace
}  // namespace mp
