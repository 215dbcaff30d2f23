/*
 * Registers the radius field and turns radius and object scale into a Bullet sphere, or into an
 * error when the result is not positive.
 */
#include "engine/physics/sphere_collider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/registry.h"

namespace mp {

void SphereCollider::registerType() {
  TypeRegistry::global().add<SphereCollider, Collider>("SphereCollider").field("radius", &SphereCollider::radius_).above(0);
}

void SphereCollider::setRadius(float r) {
  radius_ = r;
  changed();
}

detail::ShapeBuild SphereCollider::buildShape(Vec3 scale, bool) const {
  detail::ShapeBuild b;
  // Radius 0.5 at scale (1, 3, 2) gives 1.5.
  float r = radius_ * std::max({scale.x, scale.y, scale.z});
  // The negated test also catches NaN.
  if (!(r > 0)) {
    b.error = fmt::format("radius {} must be above 0", radius_);
    return b;
  }
  b.shape = std::make_shared<btSphereShape>(r);
  return b;
}

}  // namespace mp
