#include "kits/drive/drive_input.h"

#include "engine/input/input.h"

namespace mp::drive {

DriveInput keyboardInput() {
  DriveInput in;
  in.steer = Input::getAxis("Horizontal");
  in.throttle = Input::getAxis("Vertical");
  in.handbrake = brakeKeyHeld();
  return in;
}

bool brakeKeyHeld() { return Input::getKey(Key::Space); }

bool brakeKeyReleased() { return Input::getKeyUp(Key::Space); }

bool driveKeysHeld() {
  return Input::getAxis("Vertical") != 0 || Input::getAxis("Horizontal") != 0 || brakeKeyHeld();
}

}  // namespace mp::drive
