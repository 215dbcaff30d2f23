#pragma once
// Small helpers for core tests: an engine stepped at 60 frames a second and a
// recorder of hook calls.

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace mp::test {

constexpr double kFrame = 1.0 / 60.0;

inline void runFrames(Engine& e, int n, double dt = kFrame) {
  for (int i = 0; i < n; ++i) e.frame(dt);
}

/// Collects hook names in call order, shared by several behaviours.
struct Recorder {
  std::vector<std::string> calls;
  void add(const std::string& who, const std::string& what) { calls.push_back(who + "." + what); }
  std::vector<std::string> take() { auto c = std::move(calls); calls.clear(); return c; }
};

}  // namespace mp::test
