/*
 * Samples the input system afresh on each call and stores nothing, so an answer describes the
 * moment of the call and a caller that needs it later must keep it.
 */
#include "kits/drive/drive_input.h"

#include "engine/input/input.h"

namespace mp::drive {

DriveInput keyboardInput() {
  DriveInput in;
  in.steer = Input::getAxis(kSteerAxis);
  in.throttle = Input::getAxis(kThrottleAxis);
  in.handbrake = brakeKeyHeld();
  return in;
}

bool brakeKeyHeld() { return Input::getKey(kBrakeKey); }

bool brakeKeyReleased() { return Input::getKeyUp(kBrakeKey); }

bool driveKeysHeld() {
  return Input::getAxis(kThrottleAxis) != 0 || Input::getAxis(kSteerAxis) != 0 || brakeKeyHeld();
}

}  // namespace mp::drive
