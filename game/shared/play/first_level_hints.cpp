/*
 * Picks the hint for the player's progress through a level: observe is fed the speed and moves
 * step_ forward, and text words the current step for the controls in use. showHintsAgain works
 * apart from that, on the stored marks only.
 */
#include "game/shared/play/first_level_hints.h"

#include "engine/prefs/prefs.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using Type = mp::buscar::MobileControllerType;

void showHintsAgain() {
  for (const char* kind : {keys::kHintsBusParking, keys::kHintsBusPickup, keys::kHintsTruck}) mp::Prefs::setInt(keys::hintsSeen(kind), keys::kNo);
}

void FirstLevelHints::observe(float speed) {
  // The else allows one step per call, and braking counts only after kDriveSpeed was reached, so a
  // vehicle standing at the start does not skip the first two hints.
  if (step_ == Step::Drive && speed >= kDriveSpeed) step_ = Step::Brake;
  else if (step_ == Step::Brake && speed < kStopSpeed) step_ = Step::Goal;
}

std::string FirstLevelHints::text(Type type, bool keyboard) const {
  switch (step_) {
    case Step::Drive:
      // Tested before the type, so a keyboard player gets key names whatever touch control is
      // selected.
      if (keyboard) return "Hold UP to drive, LEFT and RIGHT to steer";
      switch (type) {
        case Type::Gyro: return "Hold the pedal to drive, tilt the device to steer";
        case Type::SteeringWheel: return "Hold the pedal to drive, turn the wheel to steer";
        case Type::Joystick: return "Push the stick to steer, hold the pedal to drive";
        default: return "Hold the pedal to drive, the arrows steer";
      }
    case Step::Brake:
      return keyboard ? std::string("Hold ") + brakeKey_ + " to brake and stop" : "Hold the brake pedal to slow down and stop";
    case Step::Goal:
      switch (goal_) {
        case Goal::Park: return "Follow the arrow and park in the marked bay";
        case Goal::Pickup: return "Stop at the bus stop to pick up the passengers";
        case Goal::Finish: return "Follow the road to the finish arch";
      }
      // Reached only if goal_ holds none of the listed values.
      return "";
    case Step::Done: return "";
  }
  return "";
}

}  // namespace game
