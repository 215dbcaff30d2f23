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

void SizeRecycler::push(Header* h) {
  MP_POISON(h + 1, h->bytes);
  h->next = lists_[h->bytes / kGranule];
  lists_[h->bytes / kGranule] = h;
}

void* SizeRecycler::fromNewSlab(std::size_t bytes) {
  const std::size_t stride = sizeof(Header) + bytes;
  const std::size_t count = kSlabBytes / stride;
  auto* slab = static_cast<char*>(std::malloc(count * stride));
  if (!slab) return nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    auto* h = reinterpret_cast<Header*>(slab + i * stride);
    h->bytes = bytes;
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
  if (h->bytes > largest_) {
    std::free(h);
    return;
  }
  std::lock_guard lock(mutex_);
  push(h);
}

std::size_t SizeRecycler::usable(const void* p) { return p ? (static_cast<const Header*>(p) - 1)->bytes : 0; }

}  // namespace mp::memory
