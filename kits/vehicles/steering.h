#pragma once
// Ackermann steering: both front wheels aim at one turning centre on the rear
// axle line, so the inner wheel turns more than the outer and neither scrubs.
// For the inner wheel's angle d, the centre lies wheelbase / tan(d) beyond
// the inner wheel; a wheel at |x| from the centre line then turns
// atan(wheelbase / r), r = centre -+ |x| (inside, outside).

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace mp::vehicles {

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

}  // namespace mp::vehicles
