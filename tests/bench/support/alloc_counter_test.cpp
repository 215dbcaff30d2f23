#include "bench/support/alloc_counter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace mp::bench {
namespace {

// Kept out of the optimiser's sight, which may leave out a new that is deleted at once.
void allocateOnce() {
  int* volatile p = new int(1);
  delete p;
}

// Each case allocates once or more through one route and says whose it must be.
TEST(AllocAttribution, PutsEachAllocationDownToTheCodeThatAskedForIt) {
  struct Case {
    const char* what;
    void (*run)();
    AllocSource source;
  };
  const Case cases[] = {
      {"operator new from our code", [] { allocateOnce(); }, AllocSource::Ours},
      {"the C runtime called from our code", [] { std::free(strdup("through libc")); }, AllocSource::Ours},
      {"another library called from our code", [] { sqlite3_free(sqlite3_mprintf("%s", "through sqlite")); },
       AllocSource::Other},
  };
  sqlite3_free(sqlite3_mprintf("%d", 1));  // sqlite sets itself up on first use
  startAttribution();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AllocCounts counts = allocCounts();
    const AllocSources before = allocSources();
    c.run();
    const AllocSources made = allocSources() - before;
    const std::uint64_t total = (allocCounts() - counts).mallocs;
    EXPECT_GT(total, 0u);
    // Every counted allocation gets exactly one source, the expected one.
    EXPECT_EQ(made.ours + made.driver + made.other + made.unknown, total);
    const std::uint64_t expected = c.source == AllocSource::Ours ? made.ours : made.other;
    EXPECT_EQ(expected, total);
  }
  stopAttribution();
}

TEST(AllocAttribution, CountsNothingWhileOffAndNamesTheSitesItSaw) {
  startAttribution();
  clearAllocSites();
  allocateOnce();
  stopAttribution();
  const AllocSources off = allocSources();
  const AllocCounts counts = allocCounts();
  allocateOnce();
  EXPECT_EQ((allocCounts() - counts).mallocs, 1u);
  const AllocSources after = allocSources() - off;
  EXPECT_EQ(after.ours + after.driver + after.other + after.unknown, 0u);
  AllocSite sites[4];
  int n = allocSites(sites, 4);
  ASSERT_GE(n, 1);
  EXPECT_EQ(sites[0].source, AllocSource::Ours);
  EXPECT_NE(sites[0].pc, nullptr);
}

}  // namespace
}  // namespace mp::bench
