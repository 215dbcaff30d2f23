#pragma once
// Runs the routines and timed calls of an engine. Each wait list is resumed at
// its place in the frame; lists are swapped with reused scratch vectors, so a
// resume allocates nothing once the lists have grown to their working size.

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace mp {

class Behaviour;
class SceneObject;
class RoutineScheduler;

namespace detail {
/// The scheduler of the current engine, where waits register.
extern RoutineScheduler* gActiveScheduler;
}  // namespace detail

struct RoutineState {
  uint32_t index = 0;
  uint32_t generation = 1;
  Routine::Handle root;     ///< owned; destroyed when the routine ends or is stopped
  Handle owner;             ///< the behaviour
  Handle ownerObject;       ///< its object: the routine ends with it
  bool alive = false;
  bool running = false;
  bool killed = false;
  // The wait it is in: a routine waits in one list at a time. Every new wait
  // and every end bumps the token, so stale list entries are skipped.
  uint32_t waitToken = 0;
  long waitFrame = 0;   ///< frame in which the wait began
  double due = 0;       ///< timers: clock value to resume at
  std::coroutine_handle<> leaf;  ///< the innermost routine, to resume
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock);
  ~RoutineScheduler();

  RoutineId start(Behaviour& owner, Routine r);
  void stop(RoutineId id);
  void stopAll(const Behaviour& owner);
  /// Ends every routine and timed call whose behaviour lives on `o`.
  void stopAllOf(const SceneObject& o);
  /// Ends every routine and timed call whose object `gone` says is gone: one
  /// pass, for many objects at once.
  void stopAllOfObjects(const std::function<bool(Handle object)>& gone);
  void stopEverything();

  /// Frame start: next-frame waits registered until now become due this frame.
  void beginFrame() {
    if (nextReady_.empty()) std::swap(nextReady_, nextFrame_);
    else nextReady_.insert(nextReady_.end(), nextFrame_.begin(), nextFrame_.end()), nextFrame_.clear();
  }
  /// Step 7 of the frame: next-frame waits, game and real timers, timed calls.
  void resumeDue();
  void resumeEndOfFrame();
  void resumePhysicsStep();

  void invoke(Behaviour& owner, std::function<void()> fn, double delay, double interval);
  void cancelInvokes(const Behaviour& owner);

  size_t runningCount() const;
  size_t waitingCount() const;

  /// Called by the awaitables.
  void suspend(std::coroutine_handle<Routine::promise_type> leaf, detail::WaitKind kind, double seconds) {
    RoutineState* s = leaf.promise().state;
    if (!s) return unstartedWait();
    s->leaf = leaf;
    Wait w{s, ++s->waitToken, leaf.address()};
    // Next-frame waits need no frame stamp: beginFrame makes them due.
    if (kind == detail::WaitKind::NextFrame) return nextFrame_.push_back(w);
    s->waitFrame = clock_.frameCount;
    switch (kind) {
      case detail::WaitKind::NextFrame: return;
      case detail::WaitKind::GameTime: s->due = clock_.time + seconds; gameTimers_.push_back(w); return;
      case detail::WaitKind::RealTime: s->due = clock_.realtime + seconds; realTimers_.push_back(w); return;
      case detail::WaitKind::EndOfFrame: endOfFrame_.push_back(w); return;
      case detail::WaitKind::PhysicsStep: physics_.push_back(w); return;
    }
  }

 private:
  struct Wait {
    RoutineState* state;
    uint32_t token;
    void* frame;  ///< the leaf's frame, fetched ahead of its resume
  };
  struct TimedCall {
    Handle owner;
    Handle ownerObject;
    double due;
    double interval;  ///< 0: once
    uint64_t order;
    std::shared_ptr<std::function<void()>> fn;  ///< shared, so running it copies no closure
    bool cancelled = false;
  };

  static void unstartedWait();
  void resumeNextFrame();
  void resumeList(std::vector<Wait>& list, std::vector<Wait>& scratch, bool timed, double now, bool sameFrameOk);
  void resumeOne(RoutineState& s, std::coroutine_handle<> leaf);
  void finish(RoutineState& s);
  void kill(RoutineState& s);
  void runTimedCalls();

  const Clock& clock_;
  std::deque<RoutineState> states_;
  std::vector<RoutineState*> free_;
  std::vector<Wait> gameTimers_, realTimers_, nextFrame_, endOfFrame_, physics_;
  std::vector<Wait> nextReady_;  ///< next-frame waits due in this frame
  std::vector<Wait> scratch_;
  std::vector<TimedCall> calls_;
  std::vector<size_t> dueScratch_;                             ///< reused: a frame of timed calls allocates nothing
  std::vector<std::shared_ptr<std::function<void()>>> runScratch_;
  uint64_t callOrder_ = 0;
  size_t running_ = 0;
};

}  // namespace mp

namespace mp::detail {
inline void suspendOn(std::coroutine_handle<Routine::promise_type> h, WaitKind kind, double seconds) {
  gActiveScheduler->suspend(h, kind, seconds);
}
}  // namespace mp::detail
