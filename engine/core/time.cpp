/*
 * Gives game code the current engine's clock. While a physics step runs, deltaTime, time and
 * timeAsDouble answer with the step's length and time instead of the frame's.
 */
#include "engine/core/time.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace mp {

namespace {
Clock& clk() { return Engine::current().clock(); }
}  // namespace

float Time::deltaTime() { return clk().inFixedStep ? Clock::kFixedDeltaTime : clk().deltaTime; }
float Time::unscaledDeltaTime() { return clk().unscaledDeltaTime; }
float Time::time() { return float(timeAsDouble()); }
double Time::timeAsDouble() { return clk().inFixedStep ? clk().fixedTime : clk().time; }
float Time::realtimeSinceStartup() { return float(clk().realtime); }
float Time::timeScale() { return clk().timeScale; }
void Time::setTimeScale(float s) {
  // The negated test also refuses NaN, which a plain s < 0 would let through.
  if (!(s >= 0)) {
    Log::warnf("time scale {} refused; it must be 0 or more", s);
    return;
  }
  clk().timeScale = s;
}
long Time::frameCount() { return clk().frameCount; }

}  // namespace mp
