/*
 * Resumes coroutines and delayed calls against a shared Clock. start runs a routine up to its
 * first wait, the wait leaves an entry in a list, and a later pass over that list resumes the
 * frame through resumeOne. Stopping a routine leaves its entries in place: each carries a token,
 * and a pass skips those that no longer match the routine's RoutineHot. Routines end through
 * finish, which frees the slot for reuse. In a frame, beginFrame has to come before resumeDue, or
 * next-frame waits are not yet due.
 */
#include "engine/core/routine_scheduler.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace mp {

// --- Routine --------------------------------------------------------------

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

// The child borrows its parent's hot part and slot index, so a wait deep in a chain registers
// under the root's token and a single kill covers the whole chain.
std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  h_.promise().hot = parent.promise().hot;
  h_.promise().index = parent.promise().index;
  h_.promise().continuation = parent;
  return h_;  // run the child now; it hands control back when it finishes
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (std::exception& e) {
    Log::errorf("a routine threw and was stopped: {}", e.what());
  } catch (...) {
    Log::error("a routine threw and was stopped");
  }
  // Only a flag is set, as this frame is still executing. A child shares its root's flags, so the
  // root is torn down too once control is back in resumeOne.
  if (hot) hot->flags |= RoutineHot::kKilled;
}

namespace detail {
RoutineScheduler* gActiveScheduler = nullptr;
}  // namespace detail

// --- RoutineScheduler -----------------------------------------------------

RoutineScheduler::RoutineScheduler(const Clock& clock) : clock_(clock) { detail::gActiveScheduler = this; }

RoutineScheduler::~RoutineScheduler() {
  stopEverything();
  // A scheduler built later may have taken the pointer over, so only its present holder clears it.
  if (detail::gActiveScheduler == this) detail::gActiveScheduler = nullptr;
}

// resume() returns when the chain suspends at a wait or its root ends. kKilled and kEnded are
// acted on afterwards because a frame must not be destroyed while it runs.
inline void RoutineScheduler::resumeOne(RoutineHot& hot, uint32_t index, void* frame) {
  hot.flags |= RoutineHot::kRunning;
  std::coroutine_handle<>::from_address(frame).resume();
  hot.flags &= uint8_t(~RoutineHot::kRunning);
  if (hot.flags & (RoutineHot::kKilled | RoutineHot::kEnded)) [[unlikely]] finish(states_[index]);
}

RoutineId RoutineScheduler::start(Behaviour& owner, Routine r) {
  if (!r.valid()) return {};
  if (!owner.object().activeInHierarchy() || owner.object().destroying()) {
    Log::warnf("routine not started: object \"{}\" is inactive", owner.object().name());
    return {};
  }
  RoutineState* s;
  if (!free_.empty()) {
    s = free_.back();
    free_.pop_back();
  } else {
    // A deque keeps its elements in place when it grows at the end, so s and the RoutineHot
    // pointers in promises and wait entries survive a nested start.
    s = &states_.emplace_back();
    s->index = uint32_t(states_.size() - 1);
    hot_.emplace_back();
  }
  s->root = r.release();
  RoutineHot& hot = hot_[s->index];
  s->root.promise().hot = &hot;
  s->root.promise().index = s->index;
  s->owner = owner.handle();
  s->ownerObject = owner.object().handle();
  s->alive = true;
  // waitToken keeps its value: starting again from 0 could make an old entry of this slot's former
  // routine match.
  hot.flags = 0;
  ++running_;
  // Taken before the resume: a routine that ends without waiting has its generation bumped in
  // finish, so the caller's id is then already out of date and stop ignores it.
  RoutineId id{s->index, s->generation};
  resumeOne(hot, s->index, s->root.address());
  return id;
}


// Destroying the frame runs destructors that may call back in. alive is cleared first so a nested
// stop returns early, and the slot joins free_ last so a nested start cannot take it half torn
// down.
void RoutineScheduler::finish(RoutineState& s) {
  if (!s.alive) return;
  s.alive = false;
  RoutineHot& h = hot_[s.index];
  ++h.waitToken;
  h.flags = 0;
  s.root.destroy();  // destroys the children awaited inside it too
  s.root = {};
  ++s.generation;
  --running_;
  free_.push_back(&s);
}

// A routine that stops itself is only flagged. It runs on to its next suspension, and resumeOne
// then finishes it.
void RoutineScheduler::kill(RoutineState& s) {
  if (!s.alive) return;
  RoutineHot& h = hot_[s.index];
  h.flags |= RoutineHot::kKilled;
  ++h.waitToken;
  if (!(h.flags & RoutineHot::kRunning)) finish(s);
}

void RoutineScheduler::stop(RoutineId id) {
  if (id.null() || id.index >= states_.size()) return;
  auto& s = states_[id.index];
  // Slots are reused: an id of generation 3 does nothing once its slot has moved on to 4.
  if (s.generation == id.generation) kill(s);
}

void RoutineScheduler::stopAll(const Behaviour& owner) {
  for (auto& s : states_)
    if (s.alive && s.owner == owner.handle()) kill(s);
}

void RoutineScheduler::stopAllOf(const SceneObject& o) {
  if (running_ > 0)
    for (auto& s : states_)
      if (s.alive && s.ownerObject == o.handle()) kill(s);
  // running_ counts routines alone, so calls are searched in any case. They are only marked;
  // runTimedCalls erases them.
  for (auto& c : calls_)
    if (c.ownerObject == o.handle()) c.cancelled = true;
}

void RoutineScheduler::stopAllOfObjects(const std::function<bool(Handle object)>& gone) {
  if (running_ > 0)
    for (auto& s : states_)
      if (s.alive && gone(s.ownerObject)) kill(s);
  for (auto& c : calls_)
    if (!c.cancelled && gone(c.ownerObject)) c.cancelled = true;
}

void RoutineScheduler::stopEverything() {
  for (auto& s : states_) {
    // Without kRunning, kill finishes each routine at once instead of deferring, so no routine may
    // be executing when this is called.
    hot_[s.index].flags &= uint8_t(~RoutineHot::kRunning);
    kill(s);
  }
  calls_.clear();
}

void RoutineScheduler::unstartedWait() {
  Log::error("a routine waited without being started; it will never resume");
}

void RoutineScheduler::suspendTimed(Wait w, detail::WaitKind kind, double seconds) {
  const long frame = clock_.frameCount;
  switch (kind) {
    case detail::WaitKind::NextFrame: nextFrame_.push_back(w); return;
    // The due time is absolute: 0.5 seconds asked for at time 12.0 is stored as 12.5.
    case detail::WaitKind::GameTime: gameTimers_.push_back({w, frame, clock_.time + seconds}); return;
    case detail::WaitKind::RealTime: realTimers_.push_back({w, frame, clock_.realtime + seconds}); return;
    case detail::WaitKind::EndOfFrame: endOfFrame_.push_back({w, frame, 0}); return;
    case detail::WaitKind::PhysicsStep: physics_.push_back({w, frame, 0}); return;
  }
}

// The common wait gets its own tight loop: everything in nextReady_ is due.
void RoutineScheduler::resumeNextFrame() {
  // Each resume touches its frame, elsewhere in memory: fetch the frame of a
  // few entries ahead while this one runs.
  constexpr size_t kAhead = 4;
  // Waits made by the resumed routines go to nextFrame_, so this list does not grow under the
  // loop.
  for (size_t i = 0; i < nextReady_.size(); ++i) {
    if (i + kAhead < nextReady_.size()) __builtin_prefetch(nextReady_[i + kAhead].frame);
    // Fields read one by one: a copy of the entry would be spilled across the
    // resume and read back in parts, which stalls the load on some cores.
    RoutineHot* hot = nextReady_[i].hot;
    if (hot->waitToken == nextReady_[i].token)  // else stopped, or waiting elsewhere now
      resumeOne(*hot, nextReady_[i].index, nextReady_[i].frame);
  }
  nextReady_.clear();
}

// The list is swapped out first, so waits registered during the pass land in the emptied list and
// are left for the next one. All callers share scratch_, so passes must not nest.
void RoutineScheduler::resumeList(std::vector<TimedWait>& list, std::vector<TimedWait>& scratch, bool timed,
                                  double now, bool sameFrameOk) {
  if (list.empty()) return;
  scratch.clear();
  std::swap(list, scratch);
  for (auto& t : scratch) {
    if (t.wait.hot->waitToken != t.wait.token) continue;
    // Without sameFrameOk, a zero-second wait begun in frame 10 resumes in frame 11 at the
    // earliest. The 1e-9 absorbs rounding in the summed times.
    bool due = (sameFrameOk || t.frame < clock_.frameCount) && (!timed || t.due <= now + 1e-9);
    if (due) resumeOne(*t.wait.hot, t.wait.index, t.wait.frame);
    else list.push_back(t);
  }
  scratch.clear();
}

void RoutineScheduler::resumeDue() {
  resumeNextFrame();
  resumeList(gameTimers_, scratch_, true, clock_.time, false);
  resumeList(realTimers_, scratch_, true, clock_.realtime, false);
  runTimedCalls();
}

void RoutineScheduler::resumeEndOfFrame() { resumeList(endOfFrame_, scratch_, false, 0, true); }
void RoutineScheduler::resumePhysicsStep() { resumeList(physics_, scratch_, false, 0, true); }

// Times are game time. A negative delay counts as 0, and an interval of 0 or less makes the call
// run once.
void RoutineScheduler::invoke(Behaviour& owner, std::function<void()> fn, double delay, double interval) {
  calls_.push_back(TimedCall{owner.handle(), owner.object().handle(), clock_.time + std::max(0.0, delay),
                             std::max(0.0, interval), callOrder_++,
                             std::make_shared<std::function<void()>>(std::move(fn))});
}

void RoutineScheduler::cancelInvokes(const Behaviour& owner) {
  for (auto& c : calls_)
    if (c.owner == owner.handle()) c.cancelled = true;
}

void RoutineScheduler::runTimedCalls() {
  if (calls_.empty()) return;
  // Due calls in the order of their due time, then of their scheduling.
  std::vector<size_t>& due = dueScratch_;
  due.clear();
  for (size_t i = 0; i < calls_.size(); ++i)
    if (!calls_[i].cancelled && calls_[i].due <= clock_.time + 1e-9) due.push_back(i);
  if (due.empty()) return;
  // Of two calls due at 3.0, the one scheduled first runs first.
  std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
    return calls_[a].due != calls_[b].due ? calls_[a].due < calls_[b].due : calls_[a].order < calls_[b].order;
  });
  // Calls run after the list is settled: they may schedule or cancel others.
  std::vector<std::shared_ptr<std::function<void()>>> run;
  std::swap(run, runScratch_);
  run.clear();
  for (size_t i : due) {
    auto& c = calls_[i];
    auto* e = Engine::current().resolve(c.owner);
    if (!e || static_cast<Behaviour*>(e)->object().destroying()) {
      c.cancelled = true;
      continue;
    }
    run.push_back(c.fn);
    // The next due time builds on the last one, not on the clock, and a call runs at most once per
    // pass. With interval 0.5 and due 1.0 at time 2.1, it runs now and moves to 1.5, then catches
    // up over the following passes.
    if (c.interval > 0) c.due += c.interval;
    else c.cancelled = true;
  }
  // Erasing shifts the elements, so it has to wait until the indices in due are used up.
  std::erase_if(calls_, [](const TimedCall& c) { return c.cancelled; });
  for (auto& f : run) (*f)();
  // Drops the references, so closures of one-time calls are not kept alive in the scratch vector.
  run.clear();
  std::swap(run, runScratch_);
}

size_t RoutineScheduler::runningCount() const { return running_; }
// Counts list entries, including those of stopped routines until a pass drops them.
size_t RoutineScheduler::waitingCount() const {
  return gameTimers_.size() + realTimers_.size() + nextFrame_.size() + nextReady_.size() + endOfFrame_.size() + physics_.size();
}

}  // namespace mp
