#pragma once
// Ackermann steering: both front wheels aim at one turning centre on the rear
// axle line, so the inner wheel turns more than the outer and neither scrubs.
// For the inner wheel's angle d, the centre lies wheelbase / tan(d) beyond
// the inner wheel; a wheel at |x| from the centre line then turns
// atan(wheelbase / r), r = centre -+ |x| (inside, outside).

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace mp::drive {

/// Steer angle, degrees, of a front wheel at `x` (m, + right) when the inner
/// front wheel (at `halfTrack` m) turns `innerDegrees` (+ right).
inline float ackermannAngle(float innerDegrees, float wheelbase, float halfTrack, float x) {
  float a = std::abs(innerDegrees);
  if (a < 0.01f || !(wheelbase > 0)) return innerDegrees;
  float centre = wheelbase / std::tan(glm::radians(std::min(a, 89.0f))) + halfTrack;
  bool inside = (x > 0) == (innerDegrees > 0);
  float r = inside ? centre - std::abs(x) : centre + std::abs(x);
  return std::copysign(glm::degrees(std::atan2(wheelbase, std::max(r, 0.01f))), innerDegrees);
}

/// The steering geometry of a vehicle from its wheels' places (object axes):
/// the steered wheels' mean Z, the rear wheels' mean Z, the steered track.
class SteeringGeometry {
 public:
  void addSteered(Vec3 p) {
    frontZ_ += p.z;
    ++front_;
    halfTrack_ = std::max(halfTrack_, std::abs(p.x));
  }
  void addRear(Vec3 p) {
    rearZ_ += p.z;
    ++rear_;
  }
  float wheelbase() const { return front_ && rear_ ? frontZ_ / float(front_) - rearZ_ / float(rear_) : 0.0f; }
  float halfTrack() const { return halfTrack_; }
  /// The angle of the steered wheel at `x` for the inner wheel's `innerDegrees`.
  float angle(float innerDegrees, float x) const { return ackermannAngle(innerDegrees, wheelbase(), halfTrack_, x); }

 private:
  float frontZ_ = 0, rearZ_ = 0, halfTrack_ = 0;
  int front_ = 0, rear_ = 0;
};

}  // namespace mp::drive
