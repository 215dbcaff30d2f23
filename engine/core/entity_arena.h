#pragma once
// Scene memory. The objects and components a scene file builds are placed in a
// few blocks of kEntityBlockBytes instead of one heap allocation each, so that
// unloading the scene gives back a few blocks rather than making the system
// allocator merge thousands of freed neighbours. A block returns to the heap
// when the last entity in it is deleted and its arena is gone; an object that
// survives the scene keeps only its own block. Entities made while no arena is
// in scope (run-time spawns, templates) come from the heap as before.
//
// Entity::operator new and delete (handle.h) route here; every entity carries a
// 16-byte header naming its block (none for the heap). Address-sanitised builds
// poison a deleted entity's bytes, so a dangling pointer is still reported.

#include <cstddef>

namespace mp {

/// Bytes of one block; below glibc's 64 KiB threshold at which a free also
/// consolidates the whole heap's small free lists.
inline constexpr std::size_t kEntityBlockBytes = 32 * 1024 - 64;

/// The header in front of every entity (and of every list from SceneAllocator).
inline constexpr std::size_t kEntityHeaderBytes = 16;

class EntityArena {
 public:
  EntityArena() = default;
  /// The open block is kept until the entities in it are deleted.
  ~EntityArena();
  EntityArena(const EntityArena&) = delete;
  EntityArena& operator=(const EntityArena&) = delete;

  /// Blocks this arena opened (for tests and benchmarks).
  std::size_t blocksOpened() const { return opened_; }

  struct Block;
  /// Memory for an entity of `bytes` from the open block, or nullptr when it
  /// does not fit in one (the entity then comes from the heap).
  void* allocate(std::size_t bytes);

 private:
  Block* open_ = nullptr;
  std::size_t opened_ = 0;
};

/// While alive, entities made on this thread come from `arena` (nullptr: the heap).
class EntityArenaScope {
 public:
  explicit EntityArenaScope(EntityArena* arena);
  ~EntityArenaScope();
  EntityArenaScope(const EntityArenaScope&) = delete;
  EntityArenaScope& operator=(const EntityArenaScope&) = delete;

  /// The arena entities made on this thread go to now, or nullptr.
  static EntityArena* current();

 private:
  EntityArena* previous_;
};

namespace detail {
void* allocateEntity(std::size_t bytes, std::size_t alignment);
void freeEntity(void* p, std::size_t bytes) noexcept;
}  // namespace detail

/// For an entity's own lists (an object's children and components): placed
/// beside the entities in the building scene's blocks, so an unload walks one
/// stretch of memory instead of hopping to a heap block per list; otherwise
/// from the heap, freed alike.
template <class T>
struct SceneAllocator {
  using value_type = T;
  SceneAllocator() = default;
  template <class U>
  SceneAllocator(const SceneAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(detail::allocateEntity(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { detail::freeEntity(p, n * sizeof(T)); }
  template <class U>
  friend bool operator==(const SceneAllocator&, const SceneAllocator<U>&) noexcept { return true; }
};

}  // namespace mp
