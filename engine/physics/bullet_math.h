#pragma once
// Conversions between our glm types and Bullet's. Internal to engine/physics.

#include <LinearMath/btTransform.h>

#include "engine/core/math.h"

namespace mp::detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

/// A rigid pose (no scale): what bodies and collision objects carry.
struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 apply(Vec3 p) const { return position + rotation * p; }
  Pose operator*(const Pose& local) const { return {apply(local.position), rotation * local.rotation}; }
  Pose inverse() const {
    Quat inv = glm::inverse(rotation);
    return {inv * -position, inv};
  }
};
inline btTransform toBt(const Pose& p) { return toBt(p.position, p.rotation); }
inline Pose toPose(const btTransform& t) { return {toVec(t.getOrigin()), glm::normalize(toQuat(t.getRotation()))}; }

/// Our drag (velocity shrinks by 1/(1 + drag*dt) per step, drag in 1/s) as
/// Bullet's damping factor, which scales velocity by (1-d)^dt.
float dampingFromDrag(float drag, float dt);

}  // namespace mp::detail
