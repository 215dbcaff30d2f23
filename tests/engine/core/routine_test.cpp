// Routines and the clock: waits in game time freeze at time scale 0 and
// stretch in slow motion; end-of-frame and physics-step waits; a routine ends
// with its object.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "test_support.h"

namespace mp {
namespace {

// Every routine and update() append to the same log, so the tests read the engine's scheduling
// order straight from it. The routines are members, so each one touches log and resumes after a
// wait and depends on the behaviour still being alive at that moment.
struct Waiter : Behaviour {
  std::vector<std::string> log;
  int resumes = 0;

  Routine waitGame(double s) {
    co_await WaitSeconds{s};
    // The frame number makes this entry different on each run, so the tests look for it with
    // hasPrefix("game@") rather than has().
    log.push_back("game@" + std::to_string(Time::frameCount()));
  }
  Routine waitReal(double s) {
    co_await WaitRealSeconds{s};
    log.push_back("real");
  }
  Routine loop() {
    // This loop has no exit of its own; it ends when the routine is stopped or its object goes
    // away. The count goes up before the wait, so starting the routine already makes resumes 1.
    while (true) {
      ++resumes;
      log.push_back("resume");
      co_await NextFrame{};
    }
  }
  Routine endOfFrame() {
    co_await EndOfFrame{};
    log.push_back("eof");
  }
  Routine physics() {
    co_await NextPhysicsStep{};
    // Inside a physics step Time::deltaTime() must read the fixed step exactly, hence == on
    // floating-point values. A wait resumed outside the step would log the other string and fail
    // the order test.
    log.push_back(Time::deltaTime() == Clock::kFixedDeltaTime ? "physics-step" : "physics-wrong-dt");
  }
  Routine child() {
    log.push_back("child-start");
    co_await WaitSeconds{0.1};
    log.push_back("child-end");
  }
  Routine parent() {
    log.push_back("parent-start");
    // The parent stays suspended until child() has run to its end, so "parent-end" can't come
    // before "child-end".
    co_await child();
    log.push_back("parent-end");
  }
  void update() override { log.push_back("update"); }
};

struct Routines : ::testing::Test {
  Engine e;
  // The initializer uses e, so e must stay declared above w. The engine owns the object and its
  // component; w is a plain pointer that dangles once a test destroys the object.
  Waiter* w = e.createObject("w")->addComponent<Waiter>();
  double frames(double seconds) { return seconds * 60; }
  bool has(const std::string& s) { return std::find(w->log.begin(), w->log.end(), s) != w->log.end(); }
  bool hasPrefix(const std::string& s) {
    return std::any_of(w->log.begin(), w->log.end(), [&](auto& x) { return x.rfind(s, 0) == 0; });
  }
};

TEST_F(Routines, GameTimeWaitsFollowTheTimeScale) {
  struct Case {
    float scale;
    double wait;
    int framesBefore;  ///< still waiting after this many 1/60 s frames
    // A value of -1 marks a wait that must not finish, and the second half of the case is then
    // skipped.
    int framesAfter;   ///< done after this many
  };
  // Slow motion stretches, time scale 0 freezes forever. Frames are exactly
  // 1/60 s, so the resuming frame is known: 1 s is frame 60, 0.5 s at 0.4343 is
  // 69.08 frames, so frame 70.
  for (Case c : {Case{1, 1.0, 59, 60}, Case{0.5f, 1.0, 119, 120}, Case{0.4343f, 0.5, 69, 70}, Case{0, 0.1, 600, -1}}) {
    SCOPED_TRACE(c.scale);
    // All cases share one Waiter. Without the clear, the "game@" entry of an earlier case would
    // break the EXPECT_FALSE below.
    w->log.clear();
    e.clock().timeScale = c.scale;
    w->startRoutine(w->waitGame(c.wait));
    test::runFrames(e, c.framesBefore);
    EXPECT_FALSE(hasPrefix("game@"));
    if (c.framesAfter > 0) {
      // The difference is one frame in the finite cases, for example 60 - 59, so the wait is
      // pinned to the exact frame in which it ends.
      test::runFrames(e, c.framesAfter - c.framesBefore);
      EXPECT_TRUE(hasPrefix("game@"));
    }
    // At scale 0 the routine is still waiting here and has to be stopped by hand.
    w->stopAllRoutines();
  }
}

TEST_F(Routines, RealTimeWaitsIgnoreTheTimeScale) {
  e.clock().timeScale = 0;
  w->startRoutine(w->waitReal(0.5));
  test::runFrames(e, 29);
  EXPECT_FALSE(has("real"));
  // Half a second is 30 frames. The checks sit at 29 and 31, which leaves one frame of slack for
  // rounding in the summed real time.
  test::runFrames(e, 2);
  EXPECT_TRUE(has("real"));
}

TEST_F(Routines, NextFrameResumesOncePerFrameAfterUpdate) {
  w->startRoutine(w->loop());
  EXPECT_EQ(w->resumes, 1) << "a routine runs at once up to its first wait";
  test::runFrames(e, 10);
  // One run at the start plus one resume in each of the 10 frames gives 11.
  EXPECT_EQ(w->resumes, 11);
  w->log.clear();
  test::runFrames(e, 2);
  EXPECT_EQ(w->log, (std::vector<std::string>{"update", "resume", "update", "resume"}));
}

TEST_F(Routines, EndOfFrameAndPhysicsStepWaits) {
  // Run one frame and drop its entries, so the three entries counted below come from a single
  // later frame.
  e.frame(test::kFrame);
  w->log.clear();
  w->startRoutine(w->endOfFrame());
  w->startRoutine(w->physics());
  // Both routines suspend at their first line, so starting them logs nothing.
  EXPECT_TRUE(w->log.empty());
  e.frame(0.02);
  // physics waits resume inside the step, before update; end of frame after it
  ASSERT_EQ(w->log.size(), 3u);
  EXPECT_EQ(w->log[0], "physics-step");
  EXPECT_EQ(w->log[1], "update");
  EXPECT_EQ(w->log[2], "eof");
}

TEST_F(Routines, EndOfFrameWaitStartedDuringAFrameResumesInThatFrame) {
  struct Starter : Behaviour {
    std::vector<long> at;
    Routine r() {
      co_await EndOfFrame{};
      at.push_back(Time::frameCount());
    }
    void update() override {
      // The start comes from update(), in the middle of frame 3. The end of that same frame is
      // still ahead, so the wait must resume there and record 3, not 4, and do so once.
      if (Time::frameCount() == 3) startRoutine(r());
    }
  };
  auto* s = e.createObject("s")->addComponent<Starter>();
  test::runFrames(e, 5);
  EXPECT_EQ(s->at, std::vector<long>{3});
}

TEST_F(Routines, AwaitingARoutineRunsItAsAChild) {
  w->startRoutine(w->parent());
  // The child waits 0.1 s, which is 6 frames. After 5 it is still waiting and so is its parent;
  // after 10 both have finished.
  test::runFrames(e, 5);
  EXPECT_FALSE(has("parent-end"));
  test::runFrames(e, 5);
  std::vector<std::string> order;
  // update() logs in every frame, so its entries are filtered out to leave the order of the two
  // routines.
  for (auto& s : w->log)
    if (s != "update") order.push_back(s);
  EXPECT_EQ(order, (std::vector<std::string>{"parent-start", "child-start", "child-end", "parent-end"}));
}

// Stopped routines leave stale entries in the wait lists; their slots are
// reused by the next routines started. Every kind of wait is covered.
TEST_F(Routines, AStoppedRoutineNeverResumesAndItsSlotServesTheNextOne) {
  struct Counter : Behaviour {
    int a = 0, b = 0;
    // The counter is passed by pointer and written after each wait, so it must outlive the
    // routine. Here it points at a or b in the behaviour itself.
    Routine count(int* n, int kind) {
      while (true) {
        ++*n;
        if (kind == 0) co_await NextFrame{};
        else if (kind == 1) co_await WaitSeconds{0};
        else if (kind == 2) co_await EndOfFrame{};
        else co_await NextPhysicsStep{};
      }
    }
    // The id arrives through a pointer because startRoutine returns it only after the first part
    // of this body has run. Reading *self is therefore valid after the first wait, not before it.
    Routine stopSelf(RoutineId* self, int* n) {
      ++*n;
      co_await NextFrame{};
      ++*n;
      stopRoutine(*self);  // ends once this resume returns, without running on
      ++*n;
      co_await NextFrame{};
      ++*n;
    }
  };
  auto* c = e.createObject("c")->addComponent<Counter>();
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    c->a = c->b = 0;
    RoutineId first = c->startRoutine(c->count(&c->a, kind));
    // With 0.02 s frames each frame is expected to hold one physics step, so all four kinds of
    // wait can share the same counts.
    test::runFrames(e, 2, 0.02);
    const int a = c->a;
    EXPECT_GE(a, 2);
    c->stopRoutine(first);
    RoutineId second = c->startRoutine(c->count(&c->b, kind));
    EXPECT_EQ(second.index, first.index) << "the freed slot is reused";
    // The new routine has already run up to its first wait, so b is 1 here. Taking the difference
    // from this value leaves just the resumes made by frames.
    const int b = c->b;
    test::runFrames(e, 3, 0.02);
    EXPECT_EQ(c->a, a) << "the stopped one stays stopped";
    // A stale entry that matched on the slot index alone would resume the new routine a second
    // time in a frame and give more than 3.
    EXPECT_EQ(c->b - b, 3) << "the new one resumes once per frame, not twice";
    c->stopRoutine(second);
    EXPECT_EQ(e.routines().runningCount(), 0u);
  }
  int n = 0;
  RoutineId self;
  self = c->startRoutine(c->stopSelf(&self, &n));
  test::runFrames(e, 3);
  // n is 1 at the start, 2 after the resume and 3 after stopRoutine, which returns to the body.
  // The routine is gone at the next wait, so the fourth increment is never reached.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(e.routines().runningCount(), 0u);
}

TEST_F(Routines, RoutinesEndWithTheirObject) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    auto* o = e.createObject("owner");
    auto* x = o->addComponent<Waiter>();
    x->startRoutine(x->loop());
    x->startRoutine(x->parent());
    e.frame(test::kFrame);
    // The parent is waiting on its child at this point, yet the count is 2: an awaited child is
    // not counted as a routine of its own.
    EXPECT_EQ(e.routines().runningCount(), 2u);
    if (destroy) e.destroy(o);
    else o->setActive(false);
    // Read before the next frame runs, while x can still be used in the destroyed case too.
    int before = x->resumes;
    test::runFrames(e, 3);
    EXPECT_EQ(e.routines().runningCount(), 0u);
    // Only the deactivated owner still exists here, so x and o must not be touched in the other
    // case.
    if (!destroy) {
      EXPECT_EQ(x->resumes, before);
      o->setActive(true);
      test::runFrames(e, 3);
      EXPECT_EQ(x->resumes, before) << "reactivating does not revive a routine";
      e.destroy(o);
      e.frame(test::kFrame);
    }
  }
}

TEST_F(Routines, ARoutineMayDestroyItsOwnObject) {
  struct SelfDestruct : Behaviour {
    bool* after = nullptr;  // outlives the behaviour
    Routine r() {
      co_await NextFrame{};
      // The body keeps running after this call until its next wait, so the behaviour has to
      // survive the current resume. The wait below is where the routine is expected to end.
      engine().destroy(&object());
      co_await NextFrame{};
      *after = true;
    }
  };
  bool after = false;
  auto* s = e.createObject("s")->addComponent<SelfDestruct>();
  s->after = &after;
  // A Ref tests false once its target is destroyed, which a raw pointer like s can't tell.
  Ref<SelfDestruct> ref(s);
  s->startRoutine(s->r());
  test::runFrames(e, 4);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(after) << "the routine ended with its object";
  EXPECT_EQ(e.routines().runningCount(), 0u);
}

TEST_F(Routines, TimedCallsUseGameTimeAndStopWithTheirObject) {
  int once = 0, repeats = 0;
  std::vector<long> repeatFrames;
  w->invoke([&] { ++once; }, 0.5f);
  w->invokeRepeating([&] { ++repeats; repeatFrames.push_back(Time::frameCount()); }, 0.1f, 0.1f);
  test::runFrames(e, 29);
  EXPECT_EQ(once, 0);
  // The 0.5 s call is due at frame 30, and 31 frames have run by now. The repeating call was due
  // at frames 6, 12, 18, 24 and 30, so repeats is 5.
  test::runFrames(e, 2);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeatFrames, (std::vector<long>{6, 12, 18, 24, 30})) << "every 0.1 s: every sixth 1/60 s frame";
  e.clock().timeScale = 0;
  int frozen = repeats;
  test::runFrames(e, 60);
  EXPECT_EQ(repeats, frozen);
  e.clock().timeScale = 1;
  // Destroying one object and cancelling another behaviour's calls leave the rest running.
  auto* other = e.createObject("other")->addComponent<Waiter>();
  // Both behaviours sit on one object, which shows that cancelInvokes() works per behaviour: the
  // calls of other go on although its neighbour cancels its own.
  auto* cancelled = other->object().addComponent<Waiter>();
  int others = 0, cancelledCalls = 0;
  other->invokeRepeating([&] { ++others; }, 0.1f, 0.1f);
  cancelled->invokeRepeating([&] { ++cancelledCalls; }, 0.1f, 0.1f);
  // From here on w dangles. The callbacks capture locals of the test by reference, so a call that
  // wrongly went on would show in repeats.
  e.destroy(&w->object());
  cancelled->cancelInvokes();
  test::runFrames(e, 60);
  EXPECT_EQ(repeats, frozen);
  // 60 frames are 1 s, which holds ten calls 0.1 s apart.
  EXPECT_EQ(others, 10);
  EXPECT_EQ(cancelledCalls, 0);
}

TEST_F(Routines, ThrowingRoutineIsStoppedNotFatal) {
  struct Thrower : Behaviour {
    Routine r() {
      co_await NextFrame{};
      throw std::runtime_error("boom");
    }
  };
  auto* t = e.createObject("t")->addComponent<Thrower>();
  t->startRoutine(t->r());
  // The exception leaves the routine on its first resume. The remaining frames show that the
  // engine keeps stepping afterwards.
  test::runFrames(e, 3);
  EXPECT_EQ(e.routines().runningCount(), 0u);
}

}  // namespace
}  // namespace mp
