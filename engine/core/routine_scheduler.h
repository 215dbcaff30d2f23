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

  /// Called by the awaitables. Touches only the routine's frame, its hot part
  /// and the wait list.
  void suspend(std::coroutine_handle<Routine::promise_type> leaf, detail::WaitKind kind, double seconds) {
    const Routine::promise_type& p = leaf.promise();
    RoutineHot* hot = p.hot;
    if (!hot) [[unlikely]] return unstartedWait();
    const Wait w{leaf.address(), hot, ++hot->waitToken, p.index};
    // Next-frame waits need no frame stamp: beginFrame makes them due.
    if (kind == detail::WaitKind::NextFrame) [[likely]] return nextFrame_.push_back(w);
    suspendTimed(w, kind, seconds);
  }

 private:
  /// One entry of a wait list carries what its resume needs: the frame to
  /// resume and the token that tells whether the wait still stands.
  struct Wait {
    void* frame;  ///< the innermost routine's frame
    RoutineHot* hot;
    uint32_t token;
    uint32_t index;  ///< of its state, needed only when it ends
  };
  struct TimedWait {
    Wait wait;
    long frame;  ///< frame in which the wait began
    double due;  ///< timers: clock value to resume at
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
  void suspendTimed(Wait w, detail::WaitKind kind, double seconds);
  void resumeNextFrame();
  void resumeList(std::vector<TimedWait>& list, std::vector<TimedWait>& scratch, bool timed, double now, bool sameFrameOk);
  void resumeOne(RoutineHot& hot, uint32_t index, void* frame);
  void finish(RoutineState& s);
  void kill(RoutineState& s);
  void runTimedCalls();

  const Clock& clock_;
  std::deque<RoutineState> states_;
  std::deque<RoutineHot> hot_;  ///< by routine index, as states_; a deque, so each stays where it is
  std::vector<RoutineState*> free_;
  std::vector<Wait> nextFrame_;
  std::vector<Wait> nextReady_;  ///< next-frame waits due in this frame
  std::vector<TimedWait> gameTimers_, realTimers_, endOfFrame_, physics_;
  std::vector<TimedWait> scratch_;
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
