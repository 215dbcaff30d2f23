#pragma once
// Resumable routines: C++20 coroutines started on a behaviour.
//
//   Routine Blink() { while (true) { toggle(); co_await WaitSeconds{0.5f}; } }
//   startRoutine(Blink());
//
// A routine runs at once up to its first wait. Waits: game seconds (frozen at
// time scale 0), real seconds, next frame, end of frame, next physics step, or
// another routine (co_await Child()). A routine ends with its behaviour's object:
// when that object is destroyed or deactivated the routine's frame is destroyed
// and it never resumes.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace mp {

class RoutineScheduler;

/// What every resume and wait of a started routine reads and writes, kept by
/// its scheduler densely and at a fixed place for the routine's life.
struct RoutineHot {
  static constexpr uint8_t kRunning = 1, kKilled = 2, kEnded = 4;
  uint32_t waitToken = 0;  ///< bumped by every new wait and every end: stale list entries are skipped
  uint8_t flags = 0;
};

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineHot* hot = nullptr;                     ///< set when started or awaited
    uint32_t index = 0;                            ///< the routine's slot in its scheduler
    std::coroutine_handle<> continuation;          ///< parent awaiting this one
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto c = h.promise().continuation;
        if (c) return c;
        if (RoutineHot* hot = h.promise().hot) hot->flags |= RoutineHot::kEnded;  // a started root
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames come from a pool of size classes: routines started together sit
    // together in memory, and starting one rarely reaches the system allocator.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  Handle release() { auto h = h_; h_ = {}; return h; }
  bool valid() const { return bool(h_); }

  // Awaiting a routine runs it as a child; the parent resumes when it finishes.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

/// Identifies a started routine, for stopRoutine.
struct RoutineId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool null() const { return generation == 0; }
};

namespace detail {
enum class WaitKind : uint8_t { GameTime, RealTime, NextFrame, EndOfFrame, PhysicsStep };
/// Defined inline in routine_scheduler.h: waits are on every routine's hot path.
inline void suspendOn(std::coroutine_handle<Routine::promise_type> h, WaitKind kind, double seconds);
}  // namespace detail

template <detail::WaitKind K>
struct BasicWait {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const { detail::suspendOn(h, K, seconds); }
  void await_resume() const noexcept {}
};

/// Waits this many seconds of game time (scaled; frozen at time scale 0).
struct WaitSeconds : BasicWait<detail::WaitKind::GameTime> {
  explicit WaitSeconds(double s) { seconds = s; }
};
/// Waits this many seconds of real time, whatever the time scale.
struct WaitRealSeconds : BasicWait<detail::WaitKind::RealTime> {
  explicit WaitRealSeconds(double s) { seconds = s; }
};
/// Resumes in the next frame, after the every-frame hooks.
struct NextFrame : BasicWait<detail::WaitKind::NextFrame> {};
/// Resumes at the end of this frame, after rendering.
struct EndOfFrame : BasicWait<detail::WaitKind::EndOfFrame> {};
/// Resumes at the next physics step, before the world steps.
struct NextPhysicsStep : BasicWait<detail::WaitKind::PhysicsStep> {};

}  // namespace mp

#include "engine/core/routine_scheduler.h"
