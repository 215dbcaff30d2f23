#pragma once
// A height field: a grid of heights on the object's X-Z plane, its corner at
// the object's origin (plus center). Static only; on a body it is left out
// with an error.

#include <vector>

#include "engine/physics/collider.h"

namespace mp {

class TerrainCollider final : public Collider {
 public:
  static void registerType();
  /// resolutionX * resolutionZ heights in metres, row by row (X fastest).
  void setHeights(int resolutionX, int resolutionZ, std::vector<float> heights);
  /// Distance between neighbouring samples, metres, > 0.
  void setCellSize(float metres);
  float cellSize() const { return cellSize_; }

 protected:
  detail::ShapeBuild buildShape(Vec3 scale, bool onBody) const override;

 private:
  int resolutionX_ = 0;  ///< samples along X, >= 2
  int resolutionZ_ = 0;  ///< samples along Z, >= 2
  float cellSize_ = 1;
  std::vector<float> heights_;
};

}  // namespace mp
