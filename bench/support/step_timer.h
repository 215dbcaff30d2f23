#pragma once
// Times the physics world's step inside a real frame: plug `before` into the
// engine just ahead of the physics world and `after` just behind it.

#include <chrono>

#include "engine/core/system.h"

namespace mp::bench {

struct StepTimer {
  using Clock = std::chrono::steady_clock;
  Clock::time_point begun;
  Clock::duration total{};
  struct Mark : System {
    StepTimer* t;
    bool end;
    Mark(StepTimer* timer, bool isEnd) : t(timer), end(isEnd) {}
    void physicsStep(Engine&, float) override {
      if (end) t->total += Clock::now() - t->begun;
      else t->begun = Clock::now();
    }
  };
  Mark before{this, false}, after{this, true};
};

}  // namespace mp::bench
