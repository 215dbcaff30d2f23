#pragma once
// Generation-checked handles. Every scene object and component owns a slot in
// the engine's handle table; destroying it bumps the slot's generation, so a
// stale handle is detected instead of dereferenced.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>

namespace mp {

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  ///< 0 means "no object"
  constexpr bool null() const { return generation == 0; }
  friend constexpr bool operator==(Handle, Handle) = default;
};

class Entity;

namespace detail {
/// Looks a handle up in the current engine's table; nullptr when stale.
Entity* resolveHandle(Handle h);
}  // namespace detail

/// Base of everything a handle can name (scene objects and components).
class Entity {
 public:
  Entity() = default;
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;
  virtual ~Entity() = default;
  Handle handle() const { return handle_; }

  // Placed in the building scene's blocks when there is one (entity_arena.h).
  static void* operator new(std::size_t bytes);
  static void* operator new(std::size_t bytes, std::align_val_t alignment);
  static void operator delete(void* p, std::size_t bytes) noexcept;
  static void operator delete(void* p, std::size_t bytes, std::align_val_t alignment) noexcept;

 private:
  friend class Engine;
  friend class SceneObject;
  Handle handle_;
};

/// A weak reference to a scene object or component. Tests absent once its
/// target is destroyed or its scene unloaded. Never keep raw pointers across frames.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : h_(p ? static_cast<const Entity*>(p)->handle() : Handle{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const {
    if (h_.null()) return nullptr;
    return static_cast<T*>(detail::resolveHandle(h_));
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  /// True while the target is alive.
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  Handle handle() const { return h_; }
  void reset() { h_ = {}; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.h_ == b.h_; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  Handle h_;
};

}  // namespace mp

template <>
struct std::hash<mp::Handle> {
  size_t operator()(mp::Handle h) const noexcept {
    return std::hash<uint64_t>()((uint64_t(h.index) << 32) | h.generation);
  }
};
