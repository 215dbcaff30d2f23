#pragma once
// The result of a ray or sphere cast. The pointers are valid until the world
// changes (the next step or a destroyed object); keep Ref<> handles instead.

#include "engine/core/math.h"

namespace mp {

class Collider;
class Rigidbody;

struct RaycastHit {
  Vec3 point{0};             ///< world position of the hit, metres
  Vec3 normal{0, 1, 0};      ///< unit surface normal at the hit
  float distance = 0;        ///< from the cast's origin along its direction, metres
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  ///< the body the collider belongs to; null when static
};

}  // namespace mp
