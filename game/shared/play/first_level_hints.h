#pragma once
// The hints of a game's first level: how to drive, how to brake, then the
// level's goal (park in the bay, or stop for the passengers), each worded for
// the control type in use. A step is done when the vehicle does it (drive:
// reach kDriveSpeed; brake: come back under kStopSpeed after driving); the
// goal step lasts until the level ends. The HUD marks them seen under
// keys::hintsSeen when the level is won, so they show once; the settings'
// ShowHintsAgain clears that.

#include <string>

#include "kits/buscar/controller_settings.h"

namespace game {

class FirstLevelHints {
 public:
  enum class Step { Drive, Brake, Goal, Done };
  enum class Goal { Park, Pickup, Finish };

  static constexpr float kDriveSpeed = 3;  ///< m/s that counts as driving off
  static constexpr float kStopSpeed = 1;   ///< m/s that counts as stopped again

  /// `brakeKey`: the key that brakes, as the hint names it on a keyboard.
  explicit FirstLevelHints(Goal goal, const char* brakeKey = "DOWN") : goal_(goal), brakeKey_(brakeKey) {}

  /// Advances on the vehicle's speed this frame, m/s.
  void observe(float speed);
  void finish() { step_ = Step::Done; }
  Step step() const { return step_; }
  /// The text of the current step for the control type ("" once done).
  std::string text(mp::buscar::MobileControllerType type, bool keyboard) const;

 private:
  Goal goal_;
  const char* brakeKey_;
  Step step_ = Step::Drive;
};

/// Turns the first-level hints of both games back on (the settings' ShowHintsAgain).
void showHintsAgain();

}  // namespace game
