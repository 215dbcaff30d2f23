#pragma once
// A camera's second framing for screens taller than wide: its object's local
// position and rotation and the camera's field of view. The landscape framing
// is what the object and camera hold when this first runs; the two are
// swapped only when the orientation changes (a live turn included), so a
// script that moves the camera in between is not fought every frame.

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace mp {

class PortraitPose : public Behaviour {
 public:
  Vec3 position{0, 0, 0};
  Vec3 rotation{0, 0, 0};   ///< Euler degrees, as content writes them
  float fieldOfView = 60;   ///< the camera's fieldOfView in portrait, degrees

  void start() override { apply(); }
  void lateUpdate() override { apply(); }
  /// Puts the framing for the current screen in place.
  void apply();

 private:
  Vec3 landscapePosition_{0, 0, 0};
  Quat landscapeRotation_{1, 0, 0, 0};
  float landscapeFov_ = 60;
  bool haveLandscape_ = false;
  bool portraitApplied_ = false;
};

}  // namespace mp
