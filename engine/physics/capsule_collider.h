#pragma once
// A capsule collider: a cylinder with half-sphere ends along one of the object's axes.

#include "engine/physics/collider.h"

namespace mp {

class CapsuleCollider final : public Collider {
 public:
  static void registerType();
  /// Metres, > 0.
  float radius() const { return radius_; }
  void setRadius(float r);
  /// End to end, metres; values below 2 * radius give a sphere.
  float height() const { return height_; }
  void setHeight(float h);
  /// Axis: 0 X, 1 Y, 2 Z.
  int direction() const { return direction_; }
  void setDirection(int axis);

 protected:
  detail::ShapeBuild buildShape(Vec3 scale, bool onBody) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

}  // namespace mp
