// Bullet's own allocations (broadphase tree nodes, contact manifolds, the
// solver's arrays) go through free lists kept per size. A steady step frees and
// makes the same small blocks over and over (a body that stops or starts moving
// changes broadphase trees, which keep one spare node each), so it reuses them
// instead of asking the heap every few steps. Blocks up to kLargest bytes are
// kept for the life of the process; larger ones go back to the heap. Sizes up
// to 512 bytes come in 4 KiB slabs, so the first block of a size brings spares.
//
// Installed when this library loads, before anything can make a Bullet object,
// so every block Bullet frees came from here.

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>

#include "engine/memory/size_recycler.h"

namespace {

mp::memory::SizeRecycler& recycler() {
  // Never destroyed: Bullet objects with static lifetime may free after exit begins.
  static auto* r = new mp::memory::SizeRecycler(4096, 512);
  return *r;
}

void* allocate(std::size_t bytes) { return recycler().allocate(bytes); }
void release(void* p) { recycler().release(p); }

const bool kInstalled = [] {
  btAlignedAllocSetCustom(&allocate, &release);
  return true;
}();

}  // namespace

namespace mp::detail {
/// Referenced by the world, so that a static link keeps this file.
bool bulletMemoryInstalled() { return kInstalled; }
}  // namespace mp::detail
