/*
 * Checks that seeding fixes the sequence of the random generator, that integer and float ranges
 * keep their bounds, and that empty or reversed ranges give their minimum. The generator is shared
 * static state, so tests that depend on a sequence seed it first.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace mp {
namespace {

std::vector<uint64_t> draws(uint64_t seed, int n) {
  Random::seed(seed);
  std::vector<uint64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::next());
  return out;
}

TEST(Random, TheSameSeedRepeatsTheSequenceAndAnotherDoesNot) {
  EXPECT_EQ(draws(1, 50), draws(1, 50));
  EXPECT_NE(draws(1, 50), draws(2, 50));
  Random::seed(77);
  EXPECT_EQ(Random::currentSeed(), 77u);
}

TEST(Random, RangesStayInsideAndReachBothEnds) {
  Random::seed(5);
  std::set<int> seen;
  for (int i = 0; i < 5000; ++i) {
    // The integer range excludes its upper end, so 301 allows 300 at most, while the float checks
    // below accept the upper end itself.
    int v = Random::range(200, 301);
    ASSERT_GE(v, 200);
    ASSERT_LT(v, 301);
    seen.insert(v);
    float f = Random::range(-2.0f, 3.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 3.0f);
    float u = Random::value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  EXPECT_EQ(seen.size(), 101u);  // every value from 200 to 300 turns up
}

TEST(Random, EmptyOrReversedRangesGiveTheirMinimum) {
  struct Case { int min, max; } cases[] = {{5, 5}, {5, 4}, {-3, -10}};
  for (auto c : cases) EXPECT_EQ(Random::range(c.min, c.max), c.min);
  EXPECT_EQ(Random::range(2.0f, 2.0f), 2.0f);
  EXPECT_EQ(Random::range(2.0f, 1.0f), 2.0f);
  // The widest int span does not overflow.
  for (int i = 0; i < 100; ++i) {
    // This span is 4294967295, which does not fit in a signed 32-bit integer.
    int v = Random::range(INT32_MIN, INT32_MAX);
    EXPECT_LT(v, INT32_MAX);
  }
}

}  // namespace
}  // namespace mp
