#pragma once
// What a behaviour is told when one of its colliders begins touching another.
// The pointers are valid during the callback only; keep Ref<> handles instead.

#include <vector>

#include "engine/core/math.h"

namespace mp {

class Collider;
class Rigidbody;
class SceneObject;

struct ContactPoint {
  Vec3 point{0};       ///< world position of the contact, metres
  Vec3 normal{0, 1, 0};  ///< unit normal pointing from the other collider toward this one
  float separation = 0;  ///< distance between the surfaces, metres (negative: overlapping)
};

struct Collision {
  Collider* collider = nullptr;    ///< the other collider
  SceneObject* object = nullptr;   ///< the other collider's scene object
  Rigidbody* rigidbody = nullptr;  ///< the other collider's body; null when it is static
  /// Velocity of this side minus the other side at the first contact point, m/s,
  /// as it was when the contact began (before the step resolved it).
  Vec3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;
};

}  // namespace mp
