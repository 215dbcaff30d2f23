/*
 * Turns edge lengths and the object's scale into a Bullet box, or into an error text when an axis
 * comes out flat or negative.
 */
#include "engine/physics/box_collider.h"

#include <btBulletCollisionCommon.h>

#include <fmt/format.h>

#include "engine/core/registry.h"
#include "engine/physics/bullet_math.h"

namespace mp {

void BoxCollider::registerType() {
  TypeRegistry::global().add<BoxCollider, Collider>("BoxCollider").field("size", &BoxCollider::size_).above(0);
}

void BoxCollider::setSize(Vec3 s) {
  size_ = s;
  changed();
}

detail::ShapeBuild BoxCollider::buildShape(Vec3 scale, bool) const {
  detail::ShapeBuild b;
  Vec3 half = size_ * scale * 0.5f;
  // Negated so that NaN fails too. Size 2 at scale 3 gives a half extent of 3.
  if (!(half.x > 0 && half.y > 0 && half.z > 0)) {
    b.error = fmt::format("size [{}, {}, {}] must be above 0 on every axis", size_.x, size_.y, size_.z);
    return b;
  }
  b.shape = std::make_shared<btBoxShape>(detail::toBt(half));
  return b;
}

}  // namespace mp
