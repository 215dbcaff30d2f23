/*
 * Serves blocks from one free list per size, falling back to a new slab for small sizes and to
 * malloc for the rest. A Header just before each block records its rounded size, which is how
 * release finds the right list without being told the size. One mutex guards lists and slabs; a
 * block above largest_ touches neither and takes no lock.
 */
#include "engine/memory/size_recycler.h"

#include <cstdlib>

#include "engine/memory/poison.h"

namespace mp::memory {

namespace {
constexpr std::size_t kSlabBytes = 4096;
}

SizeRecycler::SizeRecycler(std::size_t largest, std::size_t slabLargest)
    : largest_(roundUp(largest)), slabLargest_(slabLargest ? roundUp(slabLargest) : 0),
      lists_(largest_ / kGranule + 1, nullptr) {}

SizeRecycler::~SizeRecycler() {
  // The lists go first: walking them reads headers that lie inside slabs, so the slabs must still
  // be there.
  for (Header* h : lists_)
    while (h) {
      MP_UNPOISON(h + 1, h->bytes & ~kInSlab);
      Header* next = h->next;
      if (!(h->bytes & kInSlab)) std::free(h);
      h = next;
    }
  for (void* slab : slabs_) std::free(slab);
}

// The caller holds mutex_. Only the payload is poisoned, as the list still needs the header.
void SizeRecycler::push(Header* h) {
  const std::size_t bytes = h->bytes & ~kInSlab;
  MP_POISON(h + 1, bytes);
  h->next = lists_[bytes / kGranule];
  lists_[bytes / kGranule] = h;
}

void* SizeRecycler::fromNewSlab(std::size_t bytes) {
  // For 48 bytes: stride 64, 64 blocks, one returned and 63 listed.
  const std::size_t stride = sizeof(Header) + bytes;
  const std::size_t count = kSlabBytes / stride;
  auto* slab = static_cast<char*>(std::malloc(count * stride));
  if (!slab) return nullptr;
  slabs_.push_back(slab);
  for (std::size_t i = 0; i < count; ++i) {
    auto* h = reinterpret_cast<Header*>(slab + i * stride);
    h->bytes = bytes | kInSlab;
    h->next = nullptr;
    if (i > 0) push(h);  // the rest wait on the free list
  }
  return reinterpret_cast<Header*>(slab) + 1;
}

void* SizeRecycler::allocate(std::size_t request) {
  const std::size_t bytes = roundUp(request);
  if (bytes <= largest_) {
    std::lock_guard lock(mutex_);
    if (Header* h = lists_[bytes / kGranule]) {
      lists_[bytes / kGranule] = h->next;
      MP_UNPOISON(h + 1, bytes);
      return h + 1;
    }
    if (bytes <= slabLargest_) return fromNewSlab(bytes);
  }
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
  if (!h) return nullptr;
  h->bytes = bytes;
  h->next = nullptr;
  return h + 1;
}

void SizeRecycler::release(void* p) {
  if (!p) return;
  Header* h = static_cast<Header*>(p) - 1;
  if ((h->bytes & ~kInSlab) > largest_) {
    std::free(h);
    return;
  }
  std::lock_guard lock(mutex_);
  push(h);
}

}  // namespace mp::memory
