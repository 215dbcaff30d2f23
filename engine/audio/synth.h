#pragma once
// A small synthesiser, so the game ships without recorded audio: a sound is a
// JSON description of layers (oscillator, envelope, frequency sweep, filter,
// tremolo, vibrato) mixed into a mono clip. Example (content/sounds/coin.json):
//
//   { "duration": 0.25,
//     "layers": [ { "wave": "square", "frequency": 988, "frequencyEnd": 1319,
//                   "volume": 0.3, "envelope": { "attack": 0.002, "release": 0.15 } } ] }
//
// Top level: duration (s, required), sampleRate (Hz, 8000..96000, 44100),
// volume (0..4, 1), loop (bool, false), loopCrossfade (s, 0.05), layers (required).
// A layer: wave (sine|square|saw|triangle|noise, required), frequency (Hz, 440),
// frequencyEnd (Hz, = frequency), sweep (linear|exponential), volume (0..4, 1),
// start (s, 0), duration (s, to the end of the clip), duty (square, 0.01..0.99,
// 0.5), seed (noise, integer), envelope {attack, decay, sustain 0..1, release},
// filter {type lowpass|highpass|bandpass, cutoff Hz, cutoffEnd Hz, resonance
// 0.1..20}, tremolo {rate Hz, depth 0..1}, vibrato {rate Hz, depth 0..1 of the
// frequency}, repeat (1..64 copies) every interval (s).
//
// Loops are made loop-friendly: periodic layers that span the clip get a whole
// number of cycles, and the clip's tail is cross-faded into its head.
// Known limits: naive (aliasing) square and saw; mono output only.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"

namespace mp {

enum class SynthWave { Sine, Square, Saw, Triangle, Noise };
enum class SynthFilterType { None, LowPass, HighPass, BandPass };

struct SynthEnvelope {
  float attack = 0.002f;  ///< seconds from 0 to full level
  float decay = 0.0f;     ///< seconds from full to the sustain level
  float sustain = 1.0f;   ///< level held after the decay, 0..1
  float release = 0.002f; ///< seconds to 0 at the end of the layer
};

struct SynthFilter {
  SynthFilterType type = SynthFilterType::None;
  float cutoff = 1000.0f;    ///< Hz at the layer's start
  float cutoffEnd = 1000.0f; ///< Hz at its end (an exponential sweep)
  float resonance = 0.707f;  ///< Q, 0.1..20; 0.707 is flat
};

struct SynthLayer {
  SynthWave wave = SynthWave::Sine;
  float frequency = 440.0f;     ///< Hz at the layer's start
  float frequencyEnd = 440.0f;  ///< Hz at its end
  bool exponentialSweep = false;
  float volume = 1.0f;          ///< linear gain, 0..4
  float start = 0.0f;           ///< seconds into the clip
  float duration = -1.0f;       ///< seconds; negative: to the end of the clip
  float duty = 0.5f;            ///< square: fraction of the cycle high, 0.01..0.99
  uint32_t seed = 1;            ///< noise: the generator's seed, so sounds are reproducible
  SynthEnvelope envelope;
  SynthFilter filter;
  float tremoloRate = 0.0f;     ///< Hz of the amplitude wobble
  float tremoloDepth = 0.0f;    ///< 0..1: how far the wobble dips
  float vibratoRate = 0.0f;     ///< Hz of the pitch wobble
  float vibratoDepth = 0.0f;    ///< 0..1: fraction of the frequency it swings
  int repeat = 1;               ///< copies of the layer, 1..64
  float interval = 0.0f;        ///< seconds between copies
};

struct SynthDescription {
  float duration = 1.0f;      ///< seconds, 0.001..60
  int sampleRate = 44100;     ///< Hz, 8000..96000
  float volume = 1.0f;        ///< gain on the mixed layers, 0..4
  bool loop = false;          ///< made to repeat without a click
  float loopCrossfade = 0.05f;///< seconds of tail blended into the head of a loop
  std::vector<SynthLayer> layers;
};

/// Reads a description; a bad field throws AudioClipError naming `name`, the
/// field's JSON pointer and what is wrong ("sounds/horn.json: /layers/0/wave: ...").
[[nodiscard]] SynthDescription parseSynth(const nlohmann::json& j, const std::string& name);
/// Parses JSON text first (syntax errors carry line and column).
[[nodiscard]] SynthDescription parseSynthText(const std::string& text, const std::string& name);
/// Renders the description into a mono clip labelled `name`.
[[nodiscard]] AudioClip synthesize(const SynthDescription& d, const std::string& name);
/// Reads and parses a description file (a bad one throws now). The clip's
/// samples are rendered the first time they are asked for, or at once while
/// setSynthRenderedOnLoad(true) holds.
[[nodiscard]] AudioClip loadSynthFile(const std::string& path);
/// A run that is heard renders sounds soon after they load, on a thread of
/// their own, so neither the load nor a first play stalls its frame; one nobody
/// hears leaves them until asked. Off by default.
void setSynthRenderedOnLoad(bool atOnce);

}  // namespace mp
