/*
 * Does minimal work per call, so timings mostly show the calling cost.
 */
#include "bench/core/hooks.h"

namespace mp::bench {

long gRoutineSink = 0;

void Ticker::update() { ++ticks; }
void Plain::update() { ++ticks; }

void updateAll(std::span<PlainBase* const> objects) {
  for (auto* p : objects) p->update();
}

mp::Routine Looper::loop() {
  while (true) {
    ++gRoutineSink;
    // Suspends on every pass; without it the loop would never yield.
    co_await mp::NextFrame{};
  }
}

}  // namespace mp::bench
