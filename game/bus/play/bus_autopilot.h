#pragma once
// The demo driver of the bus levels: follows the level's route (LevelRoute)
// through the real physics by feeding the bus's CarController, waits at the
// passenger stops while they board, parks in the goal, and after a win panel
// presses Next (after a loss, Restart), so it plays the scene's levels one
// after another. Off only the run asks for it (`--demo`, or tests setting
// `enabled`); otherwise it does nothing and the player drives.
//
// Hooks: awake() (it sits before the mode manager in the scene, so a fresh
// selection record is filled in before the manager reads it: the timer
// variant, the scene's last level as the mode's end); fixedUpdate() drives;
// update() watches the HUD's outcome.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "kits/autodrive/route_follower.h"

namespace mp::buscar {
class CarController;
}

namespace game {

class LevelRoute;

class BusAutopilot : public mp::Behaviour {
 public:
  /// Set by the application for `--demo`, and by tests.
  static inline bool enabled = false;
  /// Tests: quit the application after the level at the mode's end index is won.
  static inline bool quitAfterLast = false;

  int lastLevel = 9;         ///< the scene's last level index: the demo's end of mode
  bool nightCycle = false;   ///< off-road: every other pass through the levels by night
  float stopWait = 5;        ///< s standing at a passenger stop
  float cruiseSpeed = 9;     ///< m/s where the route asks for nothing less
  float nextDelay = 1.5f;    ///< s of real time the win or loss panel shows before the next level
  std::string nextScene;     ///< the scene the demo goes on to after the last level (and its night pass)

  /// Plays the running level again by night (off-road), for watchers and screenshots.
  void NightPass();

  void awake() override;
  void fixedUpdate() override;
  void update() override;
  static void registerType();

 private:
  bool begin();
  /// Standing at a reached stop while its passengers walk to the door.
  bool boarding(mp::SceneObject& bus);
  /// Metres from a stop within which the bus waits for its passengers.
  static constexpr float kBoardingReach = 16;
  /// Seconds it waits at most before driving on without them.
  static constexpr float kLongestBoarding = 15;
  float heldFor_ = 0;
  mp::Routine AfterOutcome(bool won);

  mp::RouteFollower follower_;
  mp::Ref<mp::buscar::CarController> car_;
  mp::Ref<LevelRoute> route_;
  bool routeSet_ = false;
  bool outcomeSeen_ = false;
};

}  // namespace game
