// A running frame allocates nothing on the heap once its lists have grown:
// every malloc-family call of the process is counted (this program replaces
// the allocator), over frames that run every hook, every kind of routine wait
// and repeating timed calls.

#include <gtest/gtest.h>

#include "bench/support/alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace mp {
namespace {

struct Busy : Behaviour {
  long work = 0;
  void start() override {
    startRoutine(everyFrame());
    startRoutine(everyEndOfFrame());
    startRoutine(everyPhysicsStep());
    startRoutine(everyGameSecond());
    startRoutine(everyRealHalfSecond());
    startRoutine(nested());
    invokeRepeating([this] { ++work; }, 0.1f, 0.25f);
  }
  void update() override { ++work; }
  void fixedUpdate() override { ++work; }
  void lateUpdate() override { ++work; }
  void onGui() override { ++work; }

  Routine everyFrame() {
    while (true) ++work, co_await NextFrame{};
  }
  Routine everyEndOfFrame() {
    while (true) ++work, co_await EndOfFrame{};
  }
  Routine everyPhysicsStep() {
    while (true) ++work, co_await NextPhysicsStep{};
  }
  Routine everyGameSecond() {
    while (true) ++work, co_await WaitSeconds{1};
  }
  Routine everyRealHalfSecond() {
    while (true) ++work, co_await WaitRealSeconds{0.5};
  }
  Routine child() {
    ++work;
    co_await WaitSeconds{0.05};
  }
  Routine nested() {
    while (true) co_await child();
  }
};

TEST(FrameAllocations, SteadyFramesOfHooksRoutinesAndTimedCallsAllocateNothing) {
  Engine e;
  std::vector<Busy*> busy;
  for (int i = 0; i < 50; ++i) {
    auto* parent = e.createObject("p" + std::to_string(i));
    busy.push_back(e.createObject("b", parent)->addComponent<Busy>());
  }
  for (int i = 0; i < 120; ++i) e.frame(1.0 / 60);  // lists grow to their working size
  const long before = busy[0]->work;
  const auto counts = bench::allocCounts();
  for (int i = 0; i < 300; ++i) e.frame(1.0 / 60);
  const auto made = bench::allocCounts() - counts;
  EXPECT_EQ(made.mallocs, 0u) << "operator new: " << made.news;
  EXPECT_GT(busy[0]->work, before + 300 * 5);  // the frames did run the work
}

TEST(FrameAllocations, AGameLineToObserversAllocatesNothing) {
  Log::setGameOutput(false);
  size_t seen = 0;
  const int a = Log::addObserver([&](std::string_view l) { seen += l.size(); });
  const int b = Log::addObserver([&](std::string_view) { ++seen; });
  Log::game("warm");
  const auto counts = bench::allocCounts();
  for (int i = 0; i < 100; ++i) Log::game("Trigger enter: Test Car");
  const auto made = bench::allocCounts() - counts;
  Log::removeObserver(a);
  Log::removeObserver(b);
  Log::setGameOutput(true);
  EXPECT_EQ(made.mallocs, 0u);
  EXPECT_EQ(seen, 4u + 1 + 100 * (23 + 1));
}

TEST(FrameAllocations, CounterSeesMallocAndNew) {
  // The counter itself: a miss here would make the test above pass vacuously.
  const auto before = bench::allocCounts();
  void* volatile p = std::malloc(24);
  std::free(p);
  void* q = ::operator new(24);  // a call, not a new-expression, which may be elided
  ::operator delete(q);
  const auto made = bench::allocCounts() - before;
  EXPECT_GE(made.mallocs, 2u);
  EXPECT_GE(made.news, 1u);
}

}  // namespace
}  // namespace mp
