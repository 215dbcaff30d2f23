#pragma once
// The engine's one random source. Headless and replay runs seed it from
// `--seed N` (default 1) so they repeat exactly; windowed play seeds it from
// the clock. Game code and simulated services draw from it, or from their own
// generators seeded with next(), never from an unseeded source.
//
// The generator is xoshiro256** seeded through splitmix64: fast, good enough
// for game chance, and the same sequence on every platform.

#include <cstdint>

namespace mp {

class Random {
 public:
  /// The seed of a run when none is given.
  static constexpr uint64_t kDefaultSeed = 1;

  /// Restarts the sequence; the same seed gives the same draws.
  static void seed(uint64_t s);
  /// The seed the sequence was last started from.
  static uint64_t currentSeed();

  /// 64 raw bits; for seeding a generator of one's own.
  static uint64_t next();
  /// A float in [0, 1].
  static float value();
  /// A float in [min, max] (both ends included); min when max < min.
  static float range(float min, float max);
  /// An integer in [min, maxExclusive); min when maxExclusive <= min.
  static int range(int min, int maxExclusive);
};

}  // namespace mp
