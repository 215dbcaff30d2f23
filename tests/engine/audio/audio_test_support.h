#pragma once
// Clips and measurements for audio tests.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace mp::test {

constexpr int kRate = 48000;

/// A constant (DC) mono clip: mixing it shows the gain directly.
inline std::shared_ptr<AudioClip> dcClip(size_t frames, float value = 0.5f, int rate = kRate) {
  return std::make_shared<AudioClip>("dc", 1, rate, std::vector<float>(frames, value));
}

inline std::shared_ptr<AudioClip> sineClip(double seconds, double hz, float amp = 0.5f, int rate = kRate) {
  std::vector<float> s(size_t(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = amp * float(std::sin(2 * M_PI * hz * double(i) / rate));
  return std::make_shared<AudioClip>("sine", 1, rate, std::move(s));
}

/// RMS of one channel (0 left, 1 right) of interleaved stereo frames [from, to).
inline double rms(const std::vector<float>& st, int channel, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, st.size() / 2);
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(st[2 * i + size_t(channel)]) * st[2 * i + size_t(channel)];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

/// Stereo frames with any sound in them.
inline size_t soundingFrames(const std::vector<float>& st) {
  size_t n = 0;
  for (size_t i = 0; i < st.size() / 2; ++i) n += (st[2 * i] != 0 || st[2 * i + 1] != 0);
  return n;
}

inline double peak(const std::vector<float>& s) {
  double p = 0;
  for (float x : s) p = std::max(p, double(std::abs(x)));
  return p;
}

}  // namespace mp::test
