// A steady frame (values of known keys change, then flush) allocates nothing on
// the C++ heap: SQLite's own allocations go through malloc and are not counted.

#include "engine/prefs/pref_store.h"

#include "prefs_test_support.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Replaces the global operator new for the whole test program, so allocations anywhere in it
// count; the default new[] comes through here too. malloc may return null for zero bytes, which
// new must not, hence the one byte.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Memory from the replaced new came from malloc, so it has to go back through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace mp {
namespace {

TEST(PrefStoreAllocation, ASteadyFrameOfWritesAndAFlushAllocatesNothing) {
  test::TempDir dir;
  auto store = PrefStore::openFile(dir / "prefs.db");
  std::vector<std::string> keys;
  for (int i = 0; i < 20; ++i) keys.push_back("key" + std::to_string(i));
  auto frame = [&](int n) {
    for (int i = 0; i < 20; ++i) {
      if (i % 2 == 0) store->setInt(keys[static_cast<std::size_t>(i)], n + i);
      else store->setFloat(keys[static_cast<std::size_t>(i)], static_cast<float>(n + i) * 0.25f);
    }
    return store->flush();
  };
  ASSERT_EQ(frame(0), FlushResult::Saved);  // first frame creates the keys

  // The keys exist by now, so the ten frames below only change values.
  const long before = allocations.load();
  for (int n = 1; n <= 10; ++n) ASSERT_EQ(frame(n), FlushResult::Saved);
  EXPECT_EQ(allocations.load() - before, 0);
  // Key 19 is odd and so a float: (10 + 19) * 0.25 = 7.25 from the last frame.
  EXPECT_EQ(store->getFloat(keys[19]), static_cast<float>(10 + 19) * 0.25f);
}

TEST(PrefStoreAllocation, AKeyFirstWrittenWhileRunningTakesASpareEntry) {
  test::TempDir dir;
  auto store = PrefStore::openFile(dir / "prefs.db");
  store->setInt("warm", 1);
  ASSERT_EQ(store->flush(), FlushResult::Saved);
  // Forty characters exceed the in-place buffer of the common std::string implementations, so
  // copying this key would normally allocate. It is built before the count starts.
  const std::string longKey(40, 'k');
  const long before = allocations.load();
  store->setInt("Coins", 250);  // a level's first coin count
  store->setFloat(longKey, 0.5f);
  ASSERT_EQ(store->flush(), FlushResult::Saved);
  EXPECT_EQ(allocations.load() - before, 0);
  store.reset();
  auto reopened = PrefStore::openFile(dir / "prefs.db");
  EXPECT_EQ(reopened->getInt("Coins"), 250);
  EXPECT_EQ(reopened->getFloat(longKey), 0.5f);
  EXPECT_EQ(reopened->size(), 3u);
}

}  // namespace
}  // namespace mp
