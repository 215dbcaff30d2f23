/*
 * Turns a JSON sound description into a mono clip of float samples. parseSynth reads the objects
 * through Reader into a SynthDescription and throws at the first bad field; render then adds the
 * layer copies into one buffer, blends a loop's tail into its head, applies the gain and clamps.
 * loadSynthFile parses at once but gives the clip a closure that calls render later, possibly on
 * the Prerender thread, so rendering must depend on nothing but the description it captured.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "engine/core/input_file.h"

namespace mp {

using Json = nlohmann::json;

namespace detail {

namespace {

constexpr float kMaxDuration = 60.0f;     ///< seconds a description may ask for
constexpr float kMinDuration = 0.001f;
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 96000;
constexpr float kMaxGain = 4.0f;
constexpr float kMinFrequency = 0.01f;    ///< Hz; lower would be a DC offset, not a tone
constexpr int kMaxRepeat = 64;
constexpr float kMaxModRate = 1000.0f;    ///< Hz of tremolo or vibrato
constexpr double kTwoPi = 2.0 * std::numbers::pi;

/// Reads one JSON object of a description, reporting errors by JSON pointer.
class Reader {
 public:
  // Keeps a reference to `j`, so the JSON tree must outlive this reader and its children;
  // parseSynthText holds the tree in a local until parseSynth returns.
  Reader(const Json& j, std::string name, std::string pointer) : j_(j), name_(std::move(name)), ptr_(std::move(pointer)) {
    if (!j_.is_object()) fail("", fmt::format("expected an object, got {}", kind(j_)));
  }

  // An empty key blames the object itself. In "/layers/0", key "wave" gives "/layers/0/wave"; the
  // root has an empty pointer and is shown as "/".
  [[noreturn]] void fail(const std::string& key, const std::string& what) const {
    std::string at = key.empty() ? ptr_ : ptr_ + "/" + key;
    throw AudioClipError(fmt::format("{}: {}: {}", name_, at.empty() ? "/" : at, what));
  }

  /// Fails on keys this object does not know, so a misspelt field is not silently ignored.
  void allowOnly(std::initializer_list<const char*> keys) const {
    for (auto& [k, v] : j_.items()) {
      bool known = std::any_of(keys.begin(), keys.end(), [&, &k = k](const char* a) { return k == a; });
      if (!known) {
        std::string list;
        for (auto* a : keys) list += (list.empty() ? "" : ", ") + std::string(a);
        fail(k, fmt::format("unknown field (known: {})", list));
      }
    }
  }

  bool has(const char* key) const { return j_.contains(key); }

  // The range check covers values found in the JSON, not `def`. readLayer relies on this to get -1
  // back for a missing duration although the field's minimum is positive.
  float number(const char* key, float def, float lo, float hi, bool required = false) const {
    if (!has(key)) {
      if (required) fail(key, "required number is missing");
      return def;
    }
    const Json& v = j_.at(key);
    if (!v.is_number()) fail(key, fmt::format("expected a number, got {}", kind(v)));
    double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) fail(key, fmt::format("{} is outside {}..{}", d, lo, hi));
    return float(d);
  }

  int integer(const char* key, int def, int lo, int hi) const {
    if (!has(key)) return def;
    const Json& v = j_.at(key);
    if (!v.is_number_integer()) fail(key, fmt::format("expected an integer, got {}", kind(v)));
    // Read as 64 bits before the range check, so 3000000000 is refused instead of wrapping into a
    // plausible int.
    int64_t x = v.get<int64_t>();
    if (x < lo || x > hi) fail(key, fmt::format("{} is outside {}..{}", x, lo, hi));
    return int(x);
  }

  bool boolean(const char* key, bool def) const {
    if (!has(key)) return def;
    const Json& v = j_.at(key);
    if (!v.is_boolean()) fail(key, fmt::format("expected true or false, got {}", kind(v)));
    return v.get<bool>();
  }

  template <class E>
  E choice(const char* key, E def, std::initializer_list<std::pair<const char*, E>> options, bool required = false) const {
    std::string list;
    for (auto& [n, e] : options) list += (list.empty() ? "" : ", ") + std::string(n);
    if (!has(key)) {
      if (required) fail(key, fmt::format("required field is missing ({})", list));
      return def;
    }
    const Json& v = j_.at(key);
    if (!v.is_string()) fail(key, fmt::format("expected one of {}, got {}", list, kind(v)));
    for (auto& [n, e] : options)
      if (v.get<std::string>() == n) return e;
    fail(key, fmt::format("unknown value \"{}\" (one of {})", v.get<std::string>(), list));
  }

  // Throws nlohmann's own exception when the key is absent, so callers test has() first.
  Reader child(const char* key) const { return Reader(j_.at(key), name_, ptr_ + "/" + key); }
  const Json& at(const char* key) const { return j_.at(key); }
  const std::string& name() const { return name_; }
  const std::string& pointer() const { return ptr_; }

  static std::string kind(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "a list";
    return "an object";
  }

 private:
  const Json& j_;
  std::string name_;
  std::string ptr_;
};

SynthEnvelope readEnvelope(const Reader& r) {
  r.allowOnly({"attack", "decay", "sustain", "release"});
  SynthEnvelope e;
  e.attack = r.number("attack", e.attack, 0, kMaxDuration);
  e.decay = r.number("decay", e.decay, 0, kMaxDuration);
  e.sustain = r.number("sustain", e.sustain, 0, 1);
  e.release = r.number("release", e.release, 0, kMaxDuration);
  return e;
}

SynthFilter readFilter(const Reader& r, int rate) {
  r.allowOnly({"type", "cutoff", "cutoffEnd", "resonance"});
  SynthFilter f;
  // None is missing from the options, so a filter object without a real type is an error; a layer
  // gets None by leaving the whole object out.
  f.type = r.choice("type", SynthFilterType::None,
                    {{"lowpass", SynthFilterType::LowPass}, {"highpass", SynthFilterType::HighPass},
                     {"bandpass", SynthFilterType::BandPass}}, true);
  float nyquist = float(rate) / 2;
  f.cutoff = r.number("cutoff", f.cutoff, 1, nyquist * 0.99f, true);
  // Defaults to the cutoff just read, so this must come second; a filter without cutoffEnd then
  // holds still.
  f.cutoffEnd = r.number("cutoffEnd", f.cutoff, 1, nyquist * 0.99f);
  f.resonance = r.number("resonance", f.resonance, 0.1f, 20);
  return f;
}

void readModulation(const Reader& r, float& rate, float& depth) {
  r.allowOnly({"rate", "depth"});
  rate = r.number("rate", 0, 0, kMaxModRate, true);
  depth = r.number("depth", 0, 0, 1, true);
}

// `d` must already hold its sampleRate and duration: they bound the frequencies, the filter
// cutoffs and the start time.
SynthLayer readLayer(const Reader& r, const SynthDescription& d) {
  r.allowOnly({"wave", "frequency", "frequencyEnd", "sweep", "volume", "start", "duration", "duty", "seed",
               "envelope", "filter", "tremolo", "vibrato", "repeat", "interval"});
  SynthLayer l;
  l.wave = r.choice("wave", SynthWave::Sine,
                    {{"sine", SynthWave::Sine}, {"square", SynthWave::Square}, {"saw", SynthWave::Saw},
                     {"triangle", SynthWave::Triangle}, {"noise", SynthWave::Noise}}, true);
  float nyquist = float(d.sampleRate) / 2;
  l.frequency = r.number("frequency", l.frequency, kMinFrequency, nyquist);
  // Falls back to this layer's own frequency, not the struct's 440, so leaving it out means a
  // steady pitch. renderLayer compares the two to decide whether a loop's pitch can be snapped.
  l.frequencyEnd = r.number("frequencyEnd", l.frequency, kMinFrequency, nyquist);
  l.exponentialSweep = r.choice("sweep", false, {{"linear", false}, {"exponential", true}});
  l.volume = r.number("volume", l.volume, 0, kMaxGain);
  l.start = r.number("start", l.start, 0, d.duration);
  // -1 marks "to the end of the clip"; renderLayer resolves it, because the length then depends on
  // where each copy starts.
  l.duration = r.number("duration", -1, kMinDuration, kMaxDuration);
  l.duty = r.number("duty", l.duty, 0.01f, 0.99f);
  l.seed = uint32_t(r.integer("seed", int(l.seed), 0, INT32_MAX));
  if (r.has("envelope")) l.envelope = readEnvelope(r.child("envelope"));
  if (r.has("filter")) l.filter = readFilter(r.child("filter"), d.sampleRate);
  if (r.has("tremolo")) readModulation(r.child("tremolo"), l.tremoloRate, l.tremoloDepth);
  if (r.has("vibrato")) readModulation(r.child("vibrato"), l.vibratoRate, l.vibratoDepth);
  l.repeat = r.integer("repeat", 1, 1, kMaxRepeat);
  // Required once there is more than one copy, so that stacking copies at the same instant takes
  // an explicit 0.
  l.interval = r.number("interval", 0, 0, kMaxDuration, l.repeat > 1);
  return l;
}

// --- rendering ----------------------------------------------------------------

/// White noise from a 32-bit xorshift, reproducible from its seed.
class Noise {
 public:
  // A xorshift state of 0 stays 0 for good, so seed 0 is swapped for a fixed nonzero state.
  explicit Noise(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
  float next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    // Maps the 32-bit state to -1..1; a state of 2147483648 gives 0.
    return float(s_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t s_;
};

/// State-variable filter in the trapezoidal (topology-preserving) form, which
/// stays stable while its cutoff sweeps.
class Svf {
 public:
  // Coefficients are worked out anew for each sample because the cutoff may move. The two
  // integrator states carry over between calls, so one instance must see one layer copy's samples
  // in order.
  float process(float x, SynthFilterType type, float cutoff, float q, float rate) {
    // tan() blows up at half the sample rate, so the cutoff is held just below. At 44100 Hz the
    // cap is 21609 Hz, slightly under the highest cutoff readFilter accepts.
    double g = std::tan(std::numbers::pi * std::min(double(cutoff), rate * 0.49) / rate);
    double k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = x - ic2_;
    double v1 = a1 * ic1_ + a2 * v3;
    double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    switch (type) {
      case SynthFilterType::LowPass: return float(v2);
      // v2 is the low band and v1 the middle one; high is what remains, so low + k * band + high
      // gives back x.
      case SynthFilterType::HighPass: return float(x - k * v1 - v2);
      case SynthFilterType::BandPass: return float(v1);
      case SynthFilterType::None: break;
    }
    return x;
  }

 private:
  double ic1_ = 0, ic2_ = 0;
};

float envelopeAt(const SynthEnvelope& e, double t, double length) {
  double a = e.attack, dcy = e.decay, r = e.release;
  // Stages longer than the layer shrink together, keeping their proportions.
  if (double sum = a + dcy + r; sum > length && sum > 0) {
    // With attack 0.3, decay 0.3 and release 0.6 on a 0.6 s layer, the sum is 1.2 and s is 0.5,
    // giving 0.15, 0.15 and 0.3.
    double s = length / sum;
    a *= s, dcy *= s, r *= s;
  }
  double level = e.sustain;
  // The comparisons also guard the divisions: for t within the layer, a stage of length 0 fails
  // its test and is skipped.
  if (t < a) level = t / a;
  else if (t < a + dcy) level = 1.0 + (e.sustain - 1.0) * (t - a) / dcy;
  // Release multiplies the level reached so far instead of replacing it, so there is no jump where
  // it begins.
  if (double untilEnd = length - t; untilEnd < r) level *= std::max(0.0, untilEnd / r);
  return float(level);
}

/// Snaps a rate to a whole number of cycles over `seconds`, so a loop meets itself in phase.
float wholeCycles(float hz, double seconds) {
  // A rate of 0 passes through, so a layer without tremolo or vibrato keeps none. Otherwise 440.3
  // Hz over 0.5 s is 220.15 cycles, rounded to 220, which gives 440 Hz; the minimum is one cycle.
  if (hz <= 0) return hz;
  double cycles = std::max(1.0, std::round(hz * seconds));
  return float(cycles / seconds);
}

/// Adds one copy of a layer into `out`. A loop's layers that run to the end of
/// the clip go on for `tail` seconds more, the part blended into the head.
void renderLayer(const SynthLayer& l, double start, double clipSeconds, bool loop, double tail, int rate,
                 std::vector<float>& out) {
  // `start` already includes the repeat offset, so later copies that run to the end are shorter,
  // and one starting at or past the end has no length and is dropped.
  bool toEnd = l.duration <= 0;
  double length = toEnd ? clipSeconds - start : l.duration;
  if (length <= 0) return;
  float f0 = l.frequency, f1 = l.frequencyEnd;
  float tremolo = l.tremoloRate, vibrato = l.vibratoRate;
  // Snapping needs a layer that fills the whole clip, since its end then meets its own beginning.
  // A swept pitch is left alone because it has no single frequency to round.
  if (loop && toEnd && start == 0) {
    if (f0 == f1) f0 = f1 = wholeCycles(f0, clipSeconds);
    tremolo = wholeCycles(tremolo, clipSeconds);
    vibrato = wholeCycles(vibrato, clipSeconds);
  }
  // Added after the snapping, which must count cycles over the clip alone. Envelope and sweep use
  // the longer length, so the release counts back from the end of the tail.
  if (loop && toEnd) length += tail;
  size_t first = size_t(std::llround(start * rate));
  size_t count = size_t(std::llround(length * rate));
  // Noise, filter and phase start afresh for each copy, so repeats use the same noise sequence and
  // carry nothing over.
  Noise noise(l.seed);
  Svf filter;
  double phase = 0;
  // The buffer size cuts off layers whose own duration runs past the end. In a loop the buffer
  // includes the tail, so such a layer can also spill into the blended part.
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    double t = double(i) / rate;
    double u = t / length;
    // From 200 to 800 Hz, halfway is 400 exponentially and 500 linearly. The ratio needs f0 above
    // 0, which the parser's lower bound ensures.
    double f = l.exponentialSweep ? f0 * std::pow(double(f1) / f0, u) : f0 + (f1 - f0) * u;
    if (l.vibratoDepth > 0) f *= 1.0 + l.vibratoDepth * std::sin(kTwoPi * vibrato * t);
    float s = 0;
    switch (l.wave) {
      case SynthWave::Sine: s = float(std::sin(kTwoPi * phase)); break;
      case SynthWave::Square: s = phase < l.duty ? 1.0f : -1.0f; break;
      case SynthWave::Saw: s = float(2 * phase - 1); break;
      case SynthWave::Triangle: s = float(4 * std::abs(phase - 0.5) - 1); break;
      case SynthWave::Noise: s = noise.next(); break;
    }
    // Phase is summed step by step rather than computed from t, so sweeps and vibrato bend the
    // pitch without jumps. Dropping the whole part keeps it in 0..1, the range the wave shapes
    // above expect.
    phase += f / rate;
    phase -= std::floor(phase);
    if (l.filter.type != SynthFilterType::None) {
      // The cutoff sweeps by ratio whatever the layer's `sweep` says: 1000 to 4000 Hz passes 2000
      // halfway.
      float c = float(l.filter.cutoff * std::pow(double(l.filter.cutoffEnd) / l.filter.cutoff, u));
      s = filter.process(s, l.filter.type, c, l.filter.resonance, float(rate));
    }
    float amp = l.volume * envelopeAt(l.envelope, t, length);
    // The wobble starts at full level and dips to 1 - depth: with depth 0.5 the gain moves between
    // 1 and 0.5.
    if (l.tremoloDepth > 0) amp *= float(1.0 - l.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * tremolo * t)));
    out[first + i] += s * amp;
  }
}

}  // namespace

}  // namespace detail

// The order of reads matters: duration bounds loopCrossfade, and both duration and sampleRate must
// be set before the layers are read.
SynthDescription parseSynth(const Json& j, const std::string& name) {
  using detail::Reader;
  Reader r(j, name, "");
  r.allowOnly({"duration", "sampleRate", "volume", "loop", "loopCrossfade", "layers"});
  SynthDescription d;
  d.duration = r.number("duration", d.duration, detail::kMinDuration, detail::kMaxDuration, true);
  d.sampleRate = r.integer("sampleRate", d.sampleRate, detail::kMinRate, detail::kMaxRate);
  d.volume = r.number("volume", d.volume, 0, detail::kMaxGain);
  d.loop = r.boolean("loop", d.loop);
  d.loopCrossfade = r.number("loopCrossfade", d.loopCrossfade, 0, d.duration / 2);
  if (!r.has("layers")) r.fail("layers", "required list of layers is missing");
  const Json& layers = r.at("layers");
  if (!layers.is_array() || layers.empty()) r.fail("layers", "expected a non-empty list of layers");
  for (size_t i = 0; i < layers.size(); ++i)
    d.layers.push_back(detail::readLayer(Reader(layers[i], name, "/layers/" + std::to_string(i)), d));
  return d;
}

SynthDescription parseSynthText(const std::string& text, const std::string& name) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // nlohmann's message already says "at line L, column C".
    throw AudioClipError(fmt::format("{}: not valid JSON: {}", name, e.what()));
  }
  return parseSynth(j, name);
}

namespace {
std::atomic<bool> gRenderOnLoad{false};

// Renders loaded clips on a thread of its own, in the order they loaded, so a
// heard run neither stalls its load nor its first play on them: a play that
// comes first waits only for its own clip (a clip renders once, whoever asks).
class Prerender {
 public:
  void add(AudioClip clip) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    queue_.push_back(std::move(clip));
    wake_.notify_one();
  }
  // Clips still queued are dropped, but a render under way is waited for. stop_ is set under the
  // mutex so the worker cannot miss it between testing its condition and going to sleep.
  ~Prerender() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      queue_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      AudioClip clip = std::move(queue_.front());
      queue_.pop_front();
      // Rendering happens unlocked, so add() does not hold up a loading thread for the length of a
      // render.
      lock.unlock();
      (void)clip.samples();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<AudioClip> queue_;
  bool stop_ = false;
  std::thread thread_;
};

// Built at the first call, so no worker exists unless a clip is queued; its destructor joins the
// thread at program exit.
Prerender& prerender() {
  static Prerender p;
  return p;
}

std::vector<float> render(const SynthDescription& d) {
  size_t frames = std::max<size_t>(1, size_t(std::llround(double(d.duration) * d.sampleRate)));
  // Capped at half the clip because a missing loopCrossfade keeps its default unchecked, which may
  // be longer than a very short loop. At 44100 Hz, 0.05 s is 2205 frames.
  size_t fade = d.loop ? std::min(frames / 2, size_t(std::llround(double(d.loopCrossfade) * d.sampleRate))) : 0;
  // A loop renders `fade` frames past its end and blends them into its head.
  std::vector<float> buf(frames + fade, 0.0f);
  for (const auto& l : d.layers)
    for (int k = 0; k < l.repeat; ++k)
      detail::renderLayer(l, double(l.start) + double(k) * l.interval, d.duration, d.loop, double(fade) / d.sampleRate,
                          d.sampleRate, buf);
  for (size_t i = 0; i < fade; ++i) {
    // At i = 0 the head's weight is 0, so the first sample is the one rendered right after the
    // clip's last and the seam continues smoothly. With fade 4 the head's weights are 0, 0.25, 0.5
    // and 0.75.
    float a = float(i) / float(fade);
    buf[i] = buf[i] * a + buf[frames + i] * (1 - a);
  }
  buf.resize(frames);
  // Clamped after the gain, so layers that add up to 2 still fit unclipped at volume 0.5.
  for (float& s : buf) s = std::clamp(s * d.volume, -1.0f, 1.0f);
  return buf;
}
}  // namespace

AudioClip synthesize(const SynthDescription& d, const std::string& name) {
  return AudioClip(name, 1, d.sampleRate, render(d));
}

AudioClip loadSynthFile(const std::string& path) {
  std::string text;
  try {
    text = readInputFile(path);
  } catch (const InputFileError& e) {
    throw AudioClipError(path + ": " + e.what());
  }
  // Checked now; rendered when first played, so loading a scene that names many
  // sounds (and a headless run that mixes nothing) does not pay for them all.
  SynthDescription d = parseSynthText(text, path);
  // Must stay the same formula as in render: the clip is told its length here, before any samples
  // exist.
  size_t frames = std::max<size_t>(1, size_t(std::llround(double(d.duration) * d.sampleRate)));
  // Moving `d` leaves its sampleRate readable whatever order the arguments are evaluated in, as
  // moving an int copies it; its layers belong to the closure from here on.
  AudioClip clip = AudioClip::rendered(path, 1, d.sampleRate, frames, [d = std::move(d)] { return render(d); });
  if (gRenderOnLoad) prerender().add(clip);
  return clip;
}

// Read at load time, so switching it on does not queue clips that were loaded earlier.
void setSynthRenderedOnLoad(bool atOnce) { gRenderOnLoad = atOnce; }

}  // namespace mp
