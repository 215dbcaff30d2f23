// Pool for routine frames: size classes of 64-byte steps up to 1 KiB, carved
// from 64 KiB slabs, with a free list per class. Main thread only, like routines.

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/routine.h"

namespace mp {

namespace {

constexpr std::size_t kStep = 64;          ///< bytes between size classes
constexpr std::size_t kLargest = 1024;     ///< larger frames go to the system allocator
constexpr std::size_t kSlab = 64 * 1024;   ///< bytes per slab
constexpr std::size_t kClasses = kLargest / kStep;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  FreeBlock* free[kClasses] = {};
  char* cursor[kClasses] = {};
  char* end[kClasses] = {};
  std::vector<std::unique_ptr<char[]>> slabs;  // kept for the life of the process
};

Pool& pool() {
  static Pool p;
  return p;
}

std::size_t classOf(std::size_t size) { return (size + kStep - 1) / kStep - 1; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  if (size == 0 || size > kLargest) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
  }
  Pool& p = pool();
  std::size_t c = classOf(size);
  if (FreeBlock* b = p.free[c]) {
    p.free[c] = b->next;
    return b;
  }
  std::size_t block = (c + 1) * kStep;
  if (p.cursor[c] == nullptr || p.cursor[c] + block > p.end[c]) {
    p.slabs.emplace_back(new char[kSlab]);
    p.cursor[c] = p.slabs.back().get();
    p.end[c] = p.cursor[c] + kSlab;
  }
  void* out = p.cursor[c];
  p.cursor[c] += block;
  return out;
}

void Routine::promise_type::operator delete(void* ptr, std::size_t size) noexcept {
  if (!ptr) return;
  if (size == 0 || size > kLargest) {
    std::free(ptr);
    return;
  }
  Pool& p = pool();
  std::size_t c = classOf(size);
  auto* b = static_cast<FreeBlock*>(ptr);
  b->next = p.free[c];
  p.free[c] = b;
}

}  // namespace mp
