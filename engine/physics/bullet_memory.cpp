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
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define MP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define MP_POISON(p, n) ((void)(p), (void)(n))
#define MP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 257;  ///< class c holds blocks of c * kGranule bytes
constexpr std::size_t kLargest = (kClasses - 1) * kGranule;
constexpr std::size_t kSlabBytes = 4096;
constexpr std::size_t kSlabClasses = 32;  ///< sizes up to 512 bytes come in slabs

struct Header {
  std::size_t sizeClass;  ///< 0: a large block, freed to the heap
  Header* next;           ///< while on a free list
};
static_assert(sizeof(Header) == kGranule);

struct Recycler {
  std::mutex mutex;
  Header* lists[kClasses] = {};
};

Recycler& recycler() {
  // Never destroyed: Bullet objects with static lifetime may free after exit begins.
  static Recycler* r = new Recycler;
  return *r;
}

void release(void* p);

/// A small size comes in slabs of kSlabBytes: the first block of a size brings
/// spares, so an array that reaches a new length mid-run finds one waiting.
void* fromNewSlab(std::size_t sizeClass) {
  const std::size_t stride = sizeof(Header) + sizeClass * kGranule;
  const std::size_t count = kSlabBytes / stride;
  auto* slab = static_cast<char*>(std::malloc(count * stride));
  if (!slab) return nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    auto* h = reinterpret_cast<Header*>(slab + i * stride);
    h->sizeClass = sizeClass;
    h->next = nullptr;
    if (i > 0) release(h + 1);  // the rest wait on the free list
  }
  return reinterpret_cast<Header*>(slab) + 1;
}

void* allocate(std::size_t bytes) {
  const std::size_t sizeClass = bytes <= kLargest ? (bytes + kGranule - 1) / kGranule : 0;
  if (sizeClass) {
    Recycler& r = recycler();
    std::lock_guard lock(r.mutex);
    if (Header* h = r.lists[sizeClass]) {
      r.lists[sizeClass] = h->next;
      MP_UNPOISON(h + 1, sizeClass * kGranule);
      return h + 1;
    }
  }
  if (sizeClass && sizeClass <= kSlabClasses) return fromNewSlab(sizeClass);
  const std::size_t payload = sizeClass ? sizeClass * kGranule : bytes;
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + payload));
  if (!h) return nullptr;  // Bullet checks
  h->sizeClass = sizeClass;
  h->next = nullptr;
  return h + 1;
}

void release(void* p) {
  if (!p) return;
  Header* h = static_cast<Header*>(p) - 1;
  if (!h->sizeClass) {
    std::free(h);
    return;
  }
  MP_POISON(p, h->sizeClass * kGranule);
  Recycler& r = recycler();
  std::lock_guard lock(r.mutex);
  h->next = r.lists[h->sizeClass];
  r.lists[h->sizeClass] = h;
}

const bool kInstalled = [] {
  btAlignedAllocSetCustom(&allocate, &release);
  return true;
}();

}  // namespace

namespace mp::detail {
/// Referenced by the world, so that a static link keeps this file.
bool bulletMemoryInstalled() { return kInstalled; }
}  // namespace mp::detail
