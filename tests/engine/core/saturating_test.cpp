// Stored and earned numbers: sums stop at the ends of int instead of wrapping,
// and an index read back from the store never walks past its list. Under the
// sanitizer preset a plain signed overflow stops the program, so a new
// unguarded sum on a stored number is found by the tests that reach it.

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/saturating.h"

namespace mp {
namespace {

TEST(Saturating, SumsStopAtTheEndsOfInt) {
  struct Case {
    int a, b, sum;
  };
  const Case cases[] = {
      {2, 3, 5},
      {INT_MAX - 1000, 1000, INT_MAX},  // the coin key on a balance just under the top
      {INT_MAX - 100, 300, INT_MAX},    // a win's pay wrapped to -2147483449
      {INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN + 10, -100, INT_MIN},    // a negative award on a stored debt
      {INT_MIN, INT_MAX, -1},
      {INT_MAX, -1, INT_MAX - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(Saturating, TheNextIndexStaysInItsList) {
  struct Case {
    int stored, count, next;
  };
  const Case cases[] = {
      {0, 5, 1}, {3, 5, 4}, {4, 5, 0},  // round again after the last
      {INT_MAX, 5, 0},                  // overflowed on + 1
      {-7, 5, 0},                       // indexed before the list
      {9, 5, 0}, {0, 1, 0}, {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(nextIndex(c.stored, c.count), c.next) << c.stored << " of " << c.count;
}

#ifdef MP_CATCHES_SIGNED_OVERFLOW
TEST(SaturatingDeathTest, APlainSignedOverflowStopsTheProgram) {
  volatile int stored = INT_MAX;
  EXPECT_DEATH({ stored = stored + 1; }, "signed integer overflow");
}
#endif

}  // namespace
}  // namespace mp
