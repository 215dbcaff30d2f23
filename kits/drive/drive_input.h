#pragma once
// What a driver asks of a vehicle for one physics step, whoever the driver is
// (the keyboard, a controller stick, the on-screen controls or an automated
// driver), and the one place the drive keys are read.
//
// Every controller that reads the keyboard goes through keyboardInput() or
// brakeKeyHeld(), so a rebinding of the drive keys changes this file only.

#include "engine/input/key.h"

namespace mp::drive {

/// The drive keys: two axes and the brake key. An automated driver presses
/// these, so it drives through the player's own path.
inline constexpr const char* kSteerAxis = "Horizontal";
inline constexpr const char* kThrottleAxis = "Vertical";
inline constexpr Key kBrakeKey = Key::Space;

struct DriveInput {
  float steer = 0;     ///< -1 full left .. 1 full right
  float throttle = 0;  ///< -1 reverse .. 1 full forward; against the motion it brakes
  float brake = 0;     ///< 0..1 service brake
  bool handbrake = false;
};

/// The drive keys now: steer the axis "Horizontal", throttle the axis
/// "Vertical", the handbrake the brake key (Space); no service brake.
DriveInput keyboardInput();
/// The brake key (Space) is held.
bool brakeKeyHeld();
/// The brake key was let go this frame.
bool brakeKeyReleased();
/// Any drive key is held: an axis off centre or the brake key.
bool driveKeysHeld();

}  // namespace mp::drive
