/*
 * Builds a Bullet capsule along the chosen axis from radius, height and the object's scale.
 * Setters store the value unchecked and flag a rebuild; buildShape rejects a bad direction or
 * radius through the result's error.
 */
#include "engine/physics/capsule_collider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/registry.h"

namespace mp {

void CapsuleCollider::registerType() {
  TypeRegistry::global()
      .add<CapsuleCollider, Collider>("CapsuleCollider")
      .field("radius", &CapsuleCollider::radius_).above(0)
      .field("height", &CapsuleCollider::height_).atLeast(0)
      .field("direction", &CapsuleCollider::direction_).range(0, 2);
}

void CapsuleCollider::setRadius(float r) {
  radius_ = r;
  changed();
}
void CapsuleCollider::setHeight(float h) {
  height_ = h;
  changed();
}
void CapsuleCollider::setDirection(int axis) {
  direction_ = axis;
  changed();
}

detail::ShapeBuild CapsuleCollider::buildShape(Vec3 scale, bool) const {
  detail::ShapeBuild b;
  // Checked before direction_ is used to index scale.
  if (direction_ < 0 || direction_ > 2) {
    b.error = fmt::format("direction {} must be 0 (X), 1 (Y) or 2 (Z)", direction_);
    return b;
  }
  int a = direction_;
  float along = scale[a];
  // The cross-section must stay round, so the larger of the two other scales applies to it. Radius
  // 0.5 and height 2 along Y at scale (1, 3, 2) give r = 1, h = 6 and a cylinder of 4.
  float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
  float r = radius_ * across;
  float h = height_ * along;
  if (!(r > 0)) {
    b.error = fmt::format("radius {} must be above 0", radius_);
    return b;
  }
  // Bullet's height is the straight part between the two half spheres.
  float cylinder = std::max(h - 2 * r, 0.0f);
  switch (a) {
    case 0: b.shape = std::make_shared<btCapsuleShapeX>(r, cylinder); break;
    case 1: b.shape = std::make_shared<btCapsuleShape>(r, cylinder); break;
    default: b.shape = std::make_shared<btCapsuleShapeZ>(r, cylinder); break;
  }
  return b;
}

}  // namespace mp
