#pragma once
// The one rule for arithmetic on stored and earned numbers (coin balances,
// counters): a sum that leaves the range of int stops at its end instead of
// wrapping, so a balance near the top never turns into a large debt.

#include <limits>

namespace mp {

/// a + b, held to INT_MIN..INT_MAX.
[[nodiscard]] constexpr int saturatingAdd(int a, int b) {
  int sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  return sum;
}

/// The index after `stored` in a list of `count`, 0 after the last; a stored
/// index outside the list (negative, INT_MAX) starts again at 0.
[[nodiscard]] constexpr int nextIndex(int stored, int count) { return stored >= 0 && stored < count - 1 ? stored + 1 : 0; }

}  // namespace mp
