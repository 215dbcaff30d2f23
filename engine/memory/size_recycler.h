#pragma once
// Free lists kept per size, for a library whose steady work frees and makes the
// same small blocks over and over (Bullet's broadphase trees, SQLite's commits):
// a block asked for again comes off its list instead of the heap. Blocks up to
// `largest` bytes are kept for the life of the process; larger ones go back to
// the heap. Sizes up to `slabLargest` come in 4 KiB slabs, so the first block of
// a size brings spares. Thread-safe. Depends on nothing of the engine, so the
// store (below engine/core) can use it too.

#include <cstddef>
#include <mutex>
#include <vector>

namespace mp::memory {

class SizeRecycler {
 public:
  static constexpr std::size_t kGranule = 16;  ///< sizes are rounded up to this; blocks align to it

  SizeRecycler(std::size_t largest, std::size_t slabLargest = 0);
  /// Gives back to the heap every block it keeps (blocks still handed out are the caller's).
  ~SizeRecycler();
  SizeRecycler(const SizeRecycler&) = delete;
  SizeRecycler& operator=(const SizeRecycler&) = delete;

  /// A block of at least `bytes` (0 counts as 1), aligned to kGranule; nullptr when the heap has none.
  void* allocate(std::size_t bytes);
  /// Takes back a block of this recycler (nullptr is ignored).
  void release(void* p);
  /// What a block of this recycler can hold.
  static std::size_t usable(const void* p) { return p ? (static_cast<const Header*>(p) - 1)->bytes & ~kInSlab : 0; }
  /// What a request of `bytes` is rounded up to.
  static std::size_t roundUp(std::size_t bytes) { return (bytes ? (bytes + kGranule - 1) / kGranule : 1) * kGranule; }

 private:
  static constexpr std::size_t kInSlab = 1;  ///< in `bytes`: the block lies in a slab, freed with it

  // Aligned so that it is one granule on 32-bit targets (WebAssembly) too.
  struct alignas(kGranule) Header {
    std::size_t bytes;  ///< usable size, a multiple of kGranule, or'ed with kInSlab
    Header* next;       ///< while on a free list
  };
  static_assert(sizeof(Header) == kGranule);

  void* fromNewSlab(std::size_t bytes);
  void push(Header* h);

  const std::size_t largest_, slabLargest_;
  std::mutex mutex_;
  std::vector<Header*> lists_;  ///< list c holds blocks of c * kGranule bytes
  std::vector<void*> slabs_;
};

}  // namespace mp::memory
