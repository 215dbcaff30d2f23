#pragma once
// The code both sides of bench/core call, built as a library the way game code
// is: behaviours live in the game's libraries, not in the program, and a call
// from the engine to one stays inside that neighbourhood of memory. Built alike
// on both sides (same library, same flags), and without devirtualisation, so
// the baseline's virtual calls stay virtual calls as the engine's are.

#include <span>

#include "engine/core/behaviour.h"

namespace mp::bench {

/// Set by the routine side per resume, so no work is optimised away.
extern long gRoutineSink;

// Both sides do the same work per call: bump a counter on the object itself.
struct Ticker : mp::Behaviour {
  long ticks = 0;
  void update() override;
};

// The baseline's objects: a virtual update through a base pointer, as the engine calls it.
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void update() = 0;
  long ticks = 0;
};
struct Plain : PlainBase {
  void update() override;
};

/// The baseline's loop: one virtual call per object, unchecked.
void updateAll(std::span<PlainBase* const> objects);

struct Looper : mp::Behaviour {
  mp::Routine loop();
};

}  // namespace mp::bench
