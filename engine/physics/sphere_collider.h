#pragma once
// A sphere collider.

#include "engine/physics/collider.h"

namespace mp {

class SphereCollider final : public Collider {
 public:
  static void registerType();
  /// Metres, > 0; scaled by the largest axis of the object's scale.
  float radius() const { return radius_; }
  void setRadius(float r);

 protected:
  detail::ShapeBuild buildShape(Vec3 scale, bool onBody) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace mp
