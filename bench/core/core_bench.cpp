// Engine core costs against bare baselines measured in the same run, on one
// thread (the main thread of the game does this work; the other cores idle):
//  - a whole frame dispatching update() to 1,000 behaviours of one type vs
//    1,000 virtual calls to objects of one type: one type on both sides, so the
//    figure is the frame's bookkeeping and not branch mispredictions
//    (goal: at most 1.5x, and no heap allocation per frame once running);
//  - resuming 1,000 routines waiting for the next frame vs 1,000 callbacks kept
//    contiguously (routine frames come from a pool, so they sit together too),
//    called unchecked from a next-frame list that is swapped every frame and
//    re-queued by the callback, as a routine re-waits (goal: at most 2.5x, no
//    allocation per resume).
// The behaviours, the baseline's objects and its loop live in one library
// (bench/core/hooks.h), as the game's behaviours do: the engine's calls into
// them and the baseline's stay equally near in memory. Calls from a shared
// library into the program itself cost about 1 ns more each on this machine,
// a layout the game never has.
// Counters follow bench/README.md: "ratio" (engine / baseline), "goal",
// "baseline_ns" and "engine_ns" per iteration, "allocs" per iteration.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "bench/core/hooks.h"
#include "engine/core/engine.h"

namespace {
std::atomic<long> gAllocs{0};
}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"


// Counts heap allocations; forwards to the C allocator.
void* operator new(std::size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCount = 1000;
using mp::bench::Looper;
using mp::bench::Plain;
using mp::bench::PlainBase;
using mp::bench::Ticker;

void reportRatio(benchmark::State& state, double engineNs, double baseNs, long allocs, double goal) {
  state.counters["ratio"] = engineNs / baseNs;
  state.counters["goal"] = goal;
  state.counters["engine_ns"] = engineNs / double(state.iterations());
  state.counters["baseline_ns"] = baseNs / double(state.iterations());
  state.counters["allocs"] = double(allocs) / double(state.iterations());
}

void BM_UpdateDispatchVsVirtualLoop(benchmark::State& state) {
  mp::Engine e;
  for (int i = 0; i < kCount; ++i) {
    e.createObject("o")->addComponent<Ticker>();
  }
  std::vector<std::unique_ptr<PlainBase>> plain;
  for (int i = 0; i < kCount; ++i) plain.push_back(std::make_unique<Plain>());
  std::vector<PlainBase*> ptrs;
  for (auto& p : plain) ptrs.push_back(p.get());
  benchmark::DoNotOptimize(ptrs.data());
  for (int i = 0; i < 10; ++i) e.frame(1.0 / 60);  // past first frames and warm
  e.clock().timeScale = 0;  // no physics steps: the frame is the dispatch and its bookkeeping
  double engineNs = 0, baseNs = 0;
  long allocs = 0;
  for (auto _ : state) {
    long before = gAllocs.load();
    auto t0 = Clock::now();
    e.frame(1.0 / 60);
    auto t1 = Clock::now();
    allocs += gAllocs.load() - before;
    mp::bench::updateAll(ptrs);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    engineNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    baseNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
    benchmark::DoNotOptimize(mp::bench::gRoutineSink);
  }
  reportRatio(state, engineNs, baseNs, allocs, 1.5);
  state.SetLabel("whole frame, 1,000 update hooks vs 1,000 virtual calls; 1 thread");
}
BENCHMARK(BM_UpdateDispatchVsVirtualLoop)->MinTime(1.0);

void BM_RoutineResumeVsCallbacks(benchmark::State& state) {
  mp::Engine e;
  for (int i = 0; i < kCount; ++i) {
    auto* l = e.createObject("r")->addComponent<Looper>();
    l->startRoutine(l->loop());
  }
  struct Callback {
    long ticks = 0;
    std::function<void(Callback&)> fn;
  };
  std::vector<Callback> callbacks(kCount);  // contiguous, as pooled routine frames are
  std::vector<Callback*> queue, scratch;
  queue.reserve(kCount);
  scratch.reserve(kCount);
  for (auto& c : callbacks) {
    c.fn = [&queue](Callback& self) {
      ++self.ticks;
      queue.push_back(&self);  // wait for the next frame again
    };
    queue.push_back(&c);
  }
  for (int i = 0; i < 10; ++i) e.frame(1.0 / 60);
  double engineNs = 0, baseNs = 0;
  long allocs = 0;
  for (auto _ : state) {
    e.clock().frameCount++;
    e.routines().beginFrame();
    long before = gAllocs.load();
    auto t0 = Clock::now();
    e.routines().resumeDue();
    auto t1 = Clock::now();
    allocs += gAllocs.load() - before;
    scratch.clear();
    std::swap(queue, scratch);
    for (auto* c : scratch) c->fn(*c);
    auto t2 = Clock::now();
    engineNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    baseNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
    benchmark::DoNotOptimize(mp::bench::gRoutineSink);
  }
  reportRatio(state, engineNs, baseNs, allocs, 2.5);
  state.SetLabel("1,000 next-frame routine resumes vs 1,000 contiguous unchecked callbacks; 1 thread");
}
BENCHMARK(BM_RoutineResumeVsCallbacks)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
