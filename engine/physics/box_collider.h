#pragma once
// A box collider.

#include "engine/physics/collider.h"

namespace mp {

class BoxCollider final : public Collider {
 public:
  static void registerType();
  /// Full edge lengths in the object's own axes, metres, each > 0.
  Vec3 size() const { return size_; }
  void setSize(Vec3 s);

 protected:
  detail::ShapeBuild buildShape(Vec3 scale, bool onBody) const override;

 private:
  Vec3 size_{1, 1, 1};
};

}  // namespace mp
