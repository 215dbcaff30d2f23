#pragma once
// The follow camera of the bus levels. Views: chase (behind and above, with
// damping), cab (the driver's seat) and top-down (for parking). NextView()
// (a HUD button, or the C key) steps through them, wrapping.
// Hooks: lateUpdate() follows the bus (found by the tag "Player" when the
// target is absent), after the physics and the frame's hooks moved it.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace game {

class BusCamera : public mp::Behaviour {
 public:
  enum View { Chase = 0, Cab = 1, TopDown = 2, ViewCount = 3 };

  mp::Ref<mp::SceneObject> target;
  int view = Chase;
  float distance = 15;       ///< chase: metres behind the bus
  float height = 6;          ///< chase: metres above the bus
  float lookHeight = 2;      ///< chase: metres above the bus the camera looks at
  float damping = 4;         ///< chase: 1/s, how fast the camera catches up
  mp::Vec3 cabSeat{-0.6f, 2.6f, 4.4f};  ///< cab: the driver's eyes in the bus's axes, metres
  float topHeight = 34;      ///< top-down: metres above the bus

  void NextView();
  void lateUpdate() override;
  static void registerType();

 private:
  bool placed_ = false;
};

}  // namespace game
