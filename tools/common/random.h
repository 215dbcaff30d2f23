#pragma once
// The content tools' random numbers: seeded, never from the clock, so a
// description gives the same files every run (the game's own chance is
// elsewhere). Two algorithms, named, because each tool's committed content was
// scattered with one of them and must come out the same.

#include <cstdint>

namespace tools {

class Rng {
 public:
  enum class Algorithm {
    XorShift64,  ///< the bus level tool's
    SplitMix64,  ///< the truck level tool's
  };
  static Rng xorShift64(uint64_t seed) { return Rng(Algorithm::XorShift64, seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull); }
  static Rng splitMix64(uint64_t seed) { return Rng(Algorithm::SplitMix64, seed * 0x9E3779B97F4A7C15ull + 1); }

  Algorithm algorithm() const { return algorithm_; }

  uint64_t next() {
    if (algorithm_ == Algorithm::XorShift64) {
      s_ ^= s_ << 13;
      s_ ^= s_ >> 7;
      s_ ^= s_ << 17;
      return s_;
    }
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// In [0, 1), from the top 53 bits.
  double uniform() { return double(next() >> 11) / double(1ull << 53); }
  /// In [lo, hi).
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  /// In 0 .. n-1; n > 0.
  int pick(int n) { return int(next() % uint64_t(n)); }

 private:
  Rng(Algorithm a, uint64_t state) : algorithm_(a), s_(state) {}
  Algorithm algorithm_;
  uint64_t s_;
};

}  // namespace tools
