// The cost of audio in a frame: 32 looping 3D sources circling a moving
// listener, a frame with the AudioSystem (on the loopback device, so OpenAL's
// mixing of the frame's 800 samples is counted on this thread, where a
// playback device would mix on its own) against the same scene's next frame
// with audio off (the system taken out: the sources are plain components).
// The two kinds of frame alternate in one loop, measured alike.
// Reports per frame: "audio_us", "off_us", "extra_us" and "ratio" (audio / off).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSources = 32;

/// Moves its object round a circle, so every source has a velocity (doppler) and a changing distance.
struct Circler : mp::Behaviour {
  float radius = 10, speed = 1, phase = 0;
  void update() override {
    phase += speed * float(1.0 / 60);
    object().setPosition({radius * std::cos(phase), 0, radius * std::sin(phase)});
  }
};

std::shared_ptr<mp::AudioClip> tone(int i) {
  const int rate = 48000;
  std::vector<float> s(rate);
  for (size_t k = 0; k < s.size(); ++k) s[k] = 0.2f * float(std::sin(2 * M_PI * (100.0 + 10 * i) * double(k) / rate));
  return std::make_shared<mp::AudioClip>("tone", 1, rate, std::move(s));
}

void populate(mp::Engine& e) {
  auto* ears = e.createObject("Listener");
  ears->addComponent<mp::AudioListener>();
  auto* c = ears->addComponent<Circler>();
  c->radius = 2;
  for (int i = 0; i < kSources; ++i) {
    auto* o = e.createObject("Source");
    auto* m = o->addComponent<Circler>();
    m->radius = 5.0f + float(i);
    m->speed = 0.5f + 0.1f * float(i);
    auto* s = o->addComponent<mp::AudioSource>();
    s->playOnAwake = false;
    s->loop = true;
    s->spatialBlend = 1;
    s->setClip(tone(i), "tone");
    s->play();
  }
}

void BM_FrameWith32SourcesVsAudioOff(benchmark::State& state) {
  mp::Engine e;
  mp::AudioSystem audio(mp::AudioSystemConfig{.useDevice = false});
  e.addSystem(&audio);
  populate(e);
  for (int i = 0; i < 30; ++i) e.frame(1.0 / 60);
  if (audio.voicesInUse() != kSources) {
    state.SkipWithError(("voices in use: " + std::to_string(audio.voicesInUse())).c_str());
    return;
  }
  double onNs = 0, offNs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    e.frame(1.0 / 60);
    auto t1 = Clock::now();
    e.removeSystem(&audio);  // audio off for one frame: the scene runs the same
    auto t2 = Clock::now();
    e.frame(1.0 / 60);
    auto t3 = Clock::now();
    e.addSystem(&audio);
    onNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    offNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t3 - t2).count());
  }
  double n = double(state.iterations());
  state.counters["audio_us"] = onNs / n / 1000;
  state.counters["off_us"] = offNs / n / 1000;
  state.counters["extra_us"] = (onNs - offNs) / n / 1000;
  state.counters["ratio"] = offNs > 0 ? onNs / offNs : 0;
  state.SetLabel("frame with 32 playing sources mixed (no device) vs the same frame with audio off; 1 thread");
  e.removeSystem(&audio);
}
BENCHMARK(BM_FrameWith32SourcesVsAudioOff)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
