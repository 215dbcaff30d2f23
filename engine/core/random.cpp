/*
 * Draws floats and integers from the high bits of one shared state, built from the default seed on
 * first use and replaced whole by a reseed, so one added or dropped draw shifts the ones after it.
 */
#include "engine/core/random.h"

namespace mp {

namespace {
struct State {
  uint64_t s[4];
  uint64_t seed;
};

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

State makeState(uint64_t seed) {
  State st{};
  st.seed = seed;
  uint64_t x = seed;
  for (auto& w : st.s) w = splitmix(x);
  return st;
}

State& state() {
  static State st = makeState(Random::kDefaultSeed);
  return st;
}
}  // namespace

void Random::seed(uint64_t s) { state() = makeState(s); }

uint64_t Random::currentSeed() { return state().seed; }

uint64_t Random::next() {
  uint64_t* s = state().s;
  const uint64_t result = rotl(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

float Random::value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 reaches 1.
  return float(next() >> 40) / float((1u << 24) - 1);
}

float Random::range(float min, float max) {
  // Returning here makes no draw, so an empty range leaves the sequence where it was; the negated
  // test also catches a NaN bound.
  if (!(max > min)) return min;
  return min + (max - min) * value();
}

int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened before subtracting, as the difference can overflow int: INT32_MIN to INT32_MAX spans
  // 4294967295.
  const uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(min));
  // Multiply-shift of 32 random bits: span <= 2^32, so the product fits 64 bits,
  // and the bias is below span / 2^32.
  const uint64_t r = ((next() >> 32) * span) >> 32;
  return int(int64_t(min) + int64_t(r));
}

}  // namespace mp
