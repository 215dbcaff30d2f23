#pragma once
// Counts heap allocations of the whole process at the malloc level: a program
// that links bench_support (with ENABLE_EXPORTS, so libraries loaded later bind
// to it too) replaces malloc, calloc, realloc, the aligned forms and operator
// new, and each call bumps a counter before it reaches glibc's allocator.
// operator new goes through malloc, so `mallocs` includes `news`.
//
// While attribution is on, each counted allocation is also put down to whose
// code asked for it, read from its call stack: the innermost frame outside the
// C and C++ runtimes that is in this program's own code (the executable and
// the project's libraries) or in the GL driver (Mesa, LLVM, the GL loaders).
// Other libraries (SDL, OpenAL, SQLite, X11...) are looked through: one called
// by the driver counts for the driver, one called by our code counts apart.
// That walks the stack at every allocation, so it is for counting, not timing.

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

/// Whose code the allocations counted while attribution was on came from.
struct AllocSources {
  std::uint64_t ours = 0;     ///< this program and the project's libraries
  std::uint64_t driver = 0;   ///< inside the GL driver (its calls from our code and its own threads)
  std::uint64_t other = 0;    ///< other libraries, called from our code or on their own threads
  std::uint64_t unknown = 0;  ///< no frame could be placed (a stack that does not unwind)

  AllocSources operator-(const AllocSources& o) const {
    return {ours - o.ours, driver - o.driver, other - o.other, unknown - o.unknown};
  }
  AllocSources& operator+=(const AllocSources& o) {
    ours += o.ours, driver += o.driver, other += o.other, unknown += o.unknown;
    return *this;
  }
};

enum class AllocSource : std::uint8_t { Ours, Driver, Other, Unknown };

/// Turns attribution on: reads where the loaded libraries lie (load the GL
/// driver first: libraries loaded later count as other) and primes the
/// unwinder. Not reentrant with allocations of other threads' own making.
void startAttribution();
void stopAttribution();
AllocSources allocSources();

/// Where the attributed allocations were asked for: for each source, the
/// innermost frame in our own code (for the driver: the GL call that made it),
/// or null when no frame of ours is on the stack (a driver thread).
struct AllocSite {
  const void* pc = nullptr;
  std::uint64_t count = 0;
  AllocSource source = AllocSource::Unknown;
};
/// Up to `max` sites, most allocations first; returns how many.
int allocSites(AllocSite* out, int max);
void clearAllocSites();

}  // namespace mp::bench
