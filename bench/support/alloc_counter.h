#pragma once
// Counts heap allocations of the whole process at the malloc level: a program
// that links bench_support (with ENABLE_EXPORTS, so libraries loaded later bind
// to it too) replaces malloc, calloc, realloc, the aligned forms and operator
// new, and each call bumps a counter before it reaches glibc's allocator.
// operator new goes through malloc, so `mallocs` includes `news`.

#include <cstdint>

namespace mp::bench {

struct AllocCounts {
  std::uint64_t mallocs = 0;  ///< every malloc-family call that allocates, operator new included
  std::uint64_t news = 0;     ///< operator new calls alone
  std::uint64_t frees = 0;

  AllocCounts operator-(const AllocCounts& o) const { return {mallocs - o.mallocs, news - o.news, frees - o.frees}; }
  AllocCounts& operator+=(const AllocCounts& o) {
    mallocs += o.mallocs, news += o.news, frees += o.frees;
    return *this;
  }
};

/// Counts so far, all threads.
AllocCounts allocCounts();

}  // namespace mp::bench
