// SQLite's allocations go through free lists kept per size. Each commit makes
// and frees the same journal chunks, page bitmaps and record buffers, so the
// store's flush at the end of a frame reuses them instead of asking the heap.
// Blocks up to kLargest bytes are kept for the life of the process.
//
// Installed once, before the first connection opens; when SQLite was already
// started by someone else in this process it keeps its own allocator.

#include "engine/prefs/sqlite_memory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace mp::detail {

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 577;  ///< class c holds blocks of c * kGranule bytes, up to 9 KiB
constexpr std::size_t kLargest = (kClasses - 1) * kGranule;

struct Header {
  std::size_t bytes;  ///< usable size; recycled when at most kLargest
  Header* next;       ///< while on a free list
};
static_assert(sizeof(Header) == kGranule);

struct Recycler {
  std::mutex mutex;
  Header* lists[kClasses] = {};
};

Recycler& recycler() {
  static Recycler* r = new Recycler;  // never destroyed: SQLite may free during exit
  return *r;
}

std::size_t roundUp(std::size_t n) { return (n + kGranule - 1) / kGranule * kGranule; }

void* allocate(int n) {
  const std::size_t bytes = roundUp(n > 0 ? std::size_t(n) : 1);
  if (bytes <= kLargest) {
    Recycler& r = recycler();
    std::lock_guard lock(r.mutex);
    if (Header* h = r.lists[bytes / kGranule]) {
      r.lists[bytes / kGranule] = h->next;
      return h + 1;
    }
  }
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
  if (!h) return nullptr;
  h->bytes = bytes;
  h->next = nullptr;
  return h + 1;
}

void release(void* p) {
  if (!p) return;
  Header* h = static_cast<Header*>(p) - 1;
  if (h->bytes > kLargest) {
    std::free(h);
    return;
  }
  Recycler& r = recycler();
  std::lock_guard lock(r.mutex);
  h->next = r.lists[h->bytes / kGranule];
  r.lists[h->bytes / kGranule] = h;
}

int sizeOf(void* p) { return p ? int((static_cast<Header*>(p) - 1)->bytes) : 0; }

void* resize(void* p, int n) {
  if (!p) return allocate(n);
  const std::size_t have = (static_cast<Header*>(p) - 1)->bytes;
  if (n > 0 && roundUp(std::size_t(n)) == have) return p;
  void* q = allocate(n);
  if (!q) return nullptr;
  std::memcpy(q, p, std::min(have, roundUp(n > 0 ? std::size_t(n) : 1)));
  release(p);
  return q;
}

int roundUpRequest(int n) { return int(roundUp(n > 0 ? std::size_t(n) : 1)); }
int init(void*) { return SQLITE_OK; }
void shutdown(void*) {}

}  // namespace

void recycleSqliteMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    static const sqlite3_mem_methods methods{&allocate, &release, &resize, &sizeOf, &roundUpRequest,
                                             &init,     &shutdown, nullptr};
    (void)sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);  // SQLITE_MISUSE once started: its own allocator stays
  });
}

}  // namespace mp::detail
