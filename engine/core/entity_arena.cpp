#include "engine/core/entity_arena.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/core/handle.h"
#include "engine/memory/poison.h"

namespace mp {

namespace {

constexpr std::size_t kAlign = 16;

// Aligned so that both are 16 bytes on 32-bit targets (WebAssembly) too.
struct alignas(kAlign) Header {
  EntityArena::Block* block;  ///< nullptr: the entity came from the heap
  void* base;                 ///< heap entities: what to free
};
static_assert(sizeof(Header) == kAlign && sizeof(Header) == kEntityHeaderBytes);

constexpr std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

thread_local EntityArena* tCurrent = nullptr;

}  // namespace

struct alignas(kAlign) EntityArena::Block {
  /// One per entity placed in it, and one while it is its arena's open block.
  std::atomic<std::size_t> holds{1};
  std::size_t used = 0;

  char* bytes() { return reinterpret_cast<char*>(this); }
  void release() noexcept {
    if (holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    MP_UNPOISON(bytes(), kEntityBlockBytes);
    std::free(this);
  }
};
static_assert(sizeof(EntityArena::Block) == kAlign);

EntityArena::~EntityArena() {
  if (open_) open_->release();
}

void* EntityArena::allocate(std::size_t bytes) {
  const std::size_t total = sizeof(Header) + roundUp(bytes, kAlign);
  if (total > kEntityBlockBytes / 4) return nullptr;  // a rare large entity would waste most of a block
  if (!open_ || open_->used + total > kEntityBlockBytes) {
    void* m = std::malloc(kEntityBlockBytes);
    if (!m) throw std::bad_alloc();
    if (open_) open_->release();
    open_ = new (m) Block();
    open_->used = sizeof(Block);
    ++opened_;
    MP_POISON(open_->bytes() + open_->used, kEntityBlockBytes - open_->used);
  }
  char* at = open_->bytes() + open_->used;
  open_->used += total;
  open_->holds.fetch_add(1, std::memory_order_relaxed);
  MP_UNPOISON(at, total);
  new (at) Header{open_, nullptr};
  return at + sizeof(Header);
}

EntityArenaScope::EntityArenaScope(EntityArena* arena) : previous_(tCurrent) { tCurrent = arena; }
EntityArenaScope::~EntityArenaScope() { tCurrent = previous_; }
EntityArena* EntityArenaScope::current() { return tCurrent; }

namespace detail {

void* allocateEntity(std::size_t bytes, std::size_t alignment) {
  if (alignment <= kAlign)
    if (EntityArena* arena = tCurrent)
      if (void* p = arena->allocate(bytes)) return p;
  // The header sits just before the entity; an over-aligned one gets a whole
  // alignment step in front so that the entity itself stays aligned.
  const std::size_t front = alignment <= kAlign ? kAlign : alignment;
  void* base = alignment <= kAlign ? std::malloc(front + bytes)
                                   : std::aligned_alloc(alignment, roundUp(front + bytes, alignment));
  if (!base) throw std::bad_alloc();
  char* entity = static_cast<char*>(base) + front;
  new (entity - sizeof(Header)) Header{nullptr, base};
  return entity;
}

void freeEntity(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  auto* h = reinterpret_cast<Header*>(static_cast<char*>(p) - sizeof(Header));
  if (EntityArena::Block* block = h->block) {
    MP_POISON(h, sizeof(Header) + roundUp(bytes, kAlign));
    block->release();
  } else {
    std::free(h->base);
  }
}

}  // namespace detail

void* Entity::operator new(std::size_t bytes) { return detail::allocateEntity(bytes, kAlign); }
void* Entity::operator new(std::size_t bytes, std::align_val_t alignment) {
  return detail::allocateEntity(bytes, std::size_t(alignment));
}
void Entity::operator delete(void* p, std::size_t bytes) noexcept { detail::freeEntity(p, bytes); }
void Entity::operator delete(void* p, std::size_t bytes, std::align_val_t) noexcept { detail::freeEntity(p, bytes); }

}  // namespace mp
