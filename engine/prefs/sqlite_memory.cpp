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
#include <cstring>
#include <mutex>

#include "engine/memory/size_recycler.h"

namespace mp::detail {

namespace {

using memory::SizeRecycler;

SizeRecycler& recycler() {
  static auto* r = new SizeRecycler(9216);  // never destroyed: SQLite may free during exit
  return *r;
}

std::size_t asSize(int n) { return n > 0 ? std::size_t(n) : 0; }

void* allocate(int n) { return recycler().allocate(asSize(n)); }
void release(void* p) { recycler().release(p); }
int sizeOf(void* p) { return int(SizeRecycler::usable(p)); }

void* resize(void* p, int n) {
  if (!p) return allocate(n);
  const std::size_t have = SizeRecycler::usable(p), want = SizeRecycler::roundUp(asSize(n));
  if (want == have) return p;
  void* q = allocate(n);
  if (!q) return nullptr;
  std::memcpy(q, p, std::min(have, want));
  release(p);
  return q;
}

int roundUpRequest(int n) { return int(SizeRecycler::roundUp(asSize(n))); }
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
