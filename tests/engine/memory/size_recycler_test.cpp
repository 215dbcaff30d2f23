/*
 * Drives a size-based block allocator through its public calls, first on one thread and then on
 * four. Blocks are filled with byte patterns while held, and returned pointers are compared with
 * earlier ones to see whether freed memory is reused and live memory stays exclusive. Each test
 * builds its own recycler, so no spare blocks carry over between tests.
 */
#include "engine/memory/size_recycler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using mp::memory::SizeRecycler;

bool aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % SizeRecycler::kGranule == 0; }

TEST(SizeRecycler, AFreedBlockServesTheNextRequestOfItsSizeAndLargeOnesGoBack) {
  SizeRecycler r(1024);
  struct Case {
    std::size_t bytes, usable;
  };
  // Expected sizes round up to a multiple of 16, with zero treated as one granule: 17 needs two
  // granules, giving 32, and 1000 needs 63, giving 1008.
  for (Case c : {Case{0, 16}, Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{1000, 1008}}) {
    void* p = r.allocate(c.bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned(p));
    EXPECT_EQ(SizeRecycler::usable(p), c.usable) << c.bytes;
    std::memset(p, 0xab, c.usable);
    r.release(p);
    // This call takes p out again, so the release at the end of the loop body is not a double
    // free.
    EXPECT_EQ(r.allocate(c.bytes), p) << c.bytes << " bytes: the block came back";
    void* other = r.allocate(c.usable + 1);
    EXPECT_NE(other, p) << "another size keeps its own list";
    r.release(other);
    r.release(p);
  }
  // Above the largest size a block is the heap's: nothing is kept for it.
  void* big = r.allocate(5000);
  EXPECT_EQ(SizeRecycler::usable(big), 5008u);
  std::memset(big, 1, 5000);
  r.release(big);
  r.release(nullptr);
  EXPECT_EQ(SizeRecycler::usable(nullptr), 0u);
}

TEST(SizeRecycler, ASmallSizeComesInASlabOfDistinctAlignedBlocks) {
  SizeRecycler r(1024, 64);
  std::set<void*> seen;
  std::vector<void*> blocks;
  for (int i = 0; i < 200; ++i) {  // several slabs' worth of 48-byte blocks
    void* p = r.allocate(40);
    ASSERT_TRUE(aligned(p));
    EXPECT_EQ(SizeRecycler::usable(p), 48u);
    EXPECT_TRUE(seen.insert(p).second) << "block " << i << " handed out twice";
    std::memset(p, i, 48);
    blocks.push_back(p);
  }
  for (void* p : blocks) r.release(p);
  // Iterates by reference so the final loop releases the pointers handed out this time.
  for (void*& p : blocks) {
    p = r.allocate(40);
    EXPECT_TRUE(seen.count(p)) << "the spares are used again";
  }
  for (void* p : blocks) r.release(p);
}

TEST(SizeRecycler, ThreadsNeverGetTheSameBlockAtOnce) {
  SizeRecycler r(512, 128);
  std::atomic<int> clashes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&r, &clashes, t] {
      const auto mark = static_cast<unsigned char>(t + 1);
      for (int i = 0; i < 20000; ++i) {
        // Gives 8 to 307 bytes; at i = 0 the threads ask for 8 to 11, so they compete for one
        // block size.
        const std::size_t n = std::size_t(8 + (i * 7 + t) % 300);
        auto* p = static_cast<unsigned char*>(r.allocate(n));
        std::memset(p, mark, n);
        // Yielding between fill and check gives another thread time to overwrite a shared block.
        std::this_thread::yield();
        for (std::size_t k = 0; k < n; ++k)
          if (p[k] != mark) {
            ++clashes;
            break;
          }
        r.release(p);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(clashes.load(), 0) << "a block was handed to two threads";
}

}  // namespace
