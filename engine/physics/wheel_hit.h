#pragma once
// Where a wheel touches the ground, filled by WheelCollider::getGroundHit.

#include "engine/core/math.h"

namespace mp {

class Collider;

struct WheelHit {
  Vec3 point{0};                  ///< contact point on the ground, world, metres
  Vec3 normal{0, 1, 0};           ///< ground normal at the contact
  Vec3 forwardDir{0, 0, 1};       ///< rolling direction on the ground plane (steer included)
  Vec3 sidewaysDir{1, 0, 0};      ///< to the wheel's right on the ground plane
  Collider* collider = nullptr;   ///< the ground; valid during this frame
  float force = 0;                ///< suspension load, newtons
  float forwardForce = 0;         ///< tyre force along forwardDir, newtons
  float sidewaysForce = 0;        ///< tyre force along sidewaysDir, newtons
  /// (rim speed - ground speed) / max(|ground speed|, 1 m/s): 0 rolling, >0 spinning, -1 locked.
  float forwardSlip = 0;
  /// Sideways ground speed / max(|forward ground speed|, 1 m/s): tangent of the slip angle.
  float sidewaysSlip = 0;
};

}  // namespace mp
