#pragma once
// The engine clock. Read through Time:: from behaviours; the engine advances it.

namespace mp {

struct Clock {
  /// Physics step length, seconds of game time.
  static constexpr float kFixedDeltaTime = 0.02f;
  /// Longest scaled frame time, seconds; also caps the physics steps per frame.
  static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;
  /// Longest frame-clock time a run may be asked to reach (--seconds, screenshot
  /// and replay times), seconds: about 11.6 days. Beyond it a run would go on
  /// until killed, so such a time is refused.
  static constexpr double kMaxRunSeconds = 1e6;

  float deltaTime = 0;          ///< scaled frame time (the step length inside physics steps)
  float unscaledDeltaTime = 0;  ///< real frame time, seconds
  double time = 0;              ///< game time, seconds; advances by deltaTime
  double realtime = 0;          ///< real time since start, seconds
  double fixedTime = 0;         ///< game time of the last physics step
  float timeScale = 1;          ///< 0 freezes game time and physics; 1 is normal
  long frameCount = 0;
  bool inFixedStep = false;
};

/// Static view of the current engine's clock, for game code.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime() { return Clock::kFixedDeltaTime; }
  static float time();
  static double timeAsDouble();
  static float realtimeSinceStartup();
  static float timeScale();
  /// Negative values are refused with a warning.
  static void setTimeScale(float scale);
  static long frameCount();
};

}  // namespace mp
