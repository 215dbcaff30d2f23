// Engine core costs against bare baselines measured in the same run:
//  - a frame dispatching update() to 1,000 behaviours vs 1,000 plain virtual calls
//    (target: at most 1.5x, and no heap allocation per frame once running);
//  - resuming 1,000 routines waiting for the next frame vs 1,000 equivalent
//    callbacks: each its own heap object owned by a behaviour, skipped when its
//    owner is gone (a weak-handle check, as the engine's routines do), run from
//    a next-frame list that is swapped every frame and re-queued by the
//    callback, as a routine re-waits (target: at most 2.5x, no allocation per resume).
// Each benchmark reports "ratio" (engine / baseline) and "allocs" per iteration.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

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
long gSink = 0;

// Both sides do the same work per call: bump a counter on the object itself.
struct Ticker : mp::Behaviour {
  long ticks = 0;
  void update() override { ++ticks; }
};

// Two baseline types, alternated, keep the call site truly virtual.
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void update() = 0;
  long ticks = 0;
};
struct PlainA : PlainBase {
  void update() override { ++ticks; }
};
struct PlainB : PlainBase {
  void update() override { ticks += 1; }
};
struct TickerB : Ticker {
  void update() override { ticks += 1; }
};

struct Looper : mp::Behaviour {
  mp::Routine loop() {
    while (true) {
      ++gSink;
      co_await mp::NextFrame{};
    }
  }
};

void reportRatio(benchmark::State& state, double engineNs, double baseNs, long allocs) {
  state.counters["ratio"] = engineNs / baseNs;
  state.counters["engine_ns"] = engineNs / double(state.iterations());
  state.counters["baseline_ns"] = baseNs / double(state.iterations());
  state.counters["allocs"] = double(allocs) / double(state.iterations());
}

void BM_UpdateDispatchVsVirtualLoop(benchmark::State& state) {
  mp::Engine e;
  for (int i = 0; i < kCount; ++i) {
    auto* o = e.createObject("o");
    if (i % 2) o->addComponent<TickerB>();
    else o->addComponent<Ticker>();
  }
  std::vector<std::unique_ptr<PlainBase>> plain;
  for (int i = 0; i < kCount; ++i) {
    if (i % 2) plain.push_back(std::make_unique<PlainB>());
    else plain.push_back(std::make_unique<PlainA>());
  }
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
    for (auto* p : ptrs) p->update();
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    engineNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    baseNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
    benchmark::DoNotOptimize(gSink);
  }
  reportRatio(state, engineNs, baseNs, allocs);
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
    mp::Ref<mp::Behaviour> owner;
    std::function<void(Callback&)> fn;
  };
  std::vector<std::unique_ptr<Callback>> owned;
  std::vector<Callback*> queue, scratch;
  for (int i = 0; i < kCount; ++i) {
    owned.push_back(std::make_unique<Callback>());
    owned.back()->owner = e.createObject("c")->addComponent<Ticker>();
    queue.push_back(owned.back().get());
  }
  queue.reserve(kCount);
  scratch.reserve(kCount);
  for (auto& c : owned)
    c->fn = [&queue](Callback& self) {
      ++self.ticks;
      queue.push_back(&self);  // wait for the next frame again
    };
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
    for (auto* c : scratch)
      if (c->owner) c->fn(*c);
    auto t2 = Clock::now();
    engineNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    baseNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
    benchmark::DoNotOptimize(gSink);
  }
  reportRatio(state, engineNs, baseNs, allocs);
}
BENCHMARK(BM_RoutineResumeVsCallbacks)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
