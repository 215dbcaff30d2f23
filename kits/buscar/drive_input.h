#pragma once
// What a driver asks of a car for one physics step, whoever the driver is (the
// keyboard, a controller stick, the on-screen controls or an automated driver).

namespace mp::buscar {

struct DriveInput {
  float steer = 0;     ///< -1 full left .. 1 full right
  float throttle = 0;  ///< -1 reverse .. 1 full forward; against the motion it brakes
  float brake = 0;     ///< 0..1 service brake
  bool handbrake = false;
};

/// The on-screen controls' share of the input, written by MobileControls each
/// frame and cleared when they go away.
struct TouchInput {
  static inline DriveInput current;
  static void clear() { current = DriveInput{}; }
};

}  // namespace mp::buscar
