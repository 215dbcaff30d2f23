#pragma once
// Runs the routines and timed calls of an engine. Each wait list is resumed at
// its place in the frame; lists are swapped with reused scratch vectors, so a
// resume allocates nothing once the lists have grown to their working size.

#include <coroutine>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace mp {

class Behaviour;
class SceneObject;
struct Clock;

struct RoutineState {
  uint32_t index = 0;
  uint32_t generation = 1;
  Routine::Handle root;     ///< owned; destroyed when the routine ends or is stopped
  Handle owner;             ///< the behaviour
  Handle ownerObject;       ///< its object: the routine ends with it
  bool alive = false;
  bool running = false;
  bool killed = false;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();

  RoutineId start(Behaviour& owner, Routine r);
  void stop(RoutineId id);
  void stopAll(const Behaviour& owner);
  /// Ends every routine and timed call whose behaviour lives on `o`.
  void stopAllOf(const SceneObject& o);
  void stopEverything();

  /// Step 7 of the frame: next-frame waits, game and real timers, timed calls.
  void resumeDue();
  void resumeEndOfFrame();
  void resumePhysicsStep();

  void invoke(Behaviour& owner, std::function<void()> fn, double delay, double interval);
  void cancelInvokes(const Behaviour& owner);

  size_t runningCount() const;
  size_t waitingCount() const;

  /// Called by the awaitables.
  void suspend(std::coroutine_handle<Routine::promise_type> leaf, detail::WaitKind kind, double seconds);

 private:
  struct Wait {
    RoutineState* state;
    uint32_t generation;
    std::coroutine_handle<> leaf;
    double due;
    long frame;
  };
  struct TimedCall {
    Handle owner;
    Handle ownerObject;
    double due;
    double interval;  ///< 0: once
    uint64_t order;
    std::function<void()> fn;
    bool cancelled = false;
  };

  void resumeList(std::vector<Wait>& list, std::vector<Wait>& scratch, bool timed, double now, bool sameFrameOk);
  void resumeOne(RoutineState& s, std::coroutine_handle<> leaf);
  void finish(RoutineState& s);
  void kill(RoutineState& s);
  void runTimedCalls();

  const Clock& clock_;
  std::deque<RoutineState> states_;
  std::vector<RoutineState*> free_;
  std::vector<Wait> gameTimers_, realTimers_, nextFrame_, endOfFrame_, physics_;
  std::vector<Wait> scratch_;
  std::vector<TimedCall> calls_;
  uint64_t callOrder_ = 0;
  size_t running_ = 0;
};

}  // namespace mp
