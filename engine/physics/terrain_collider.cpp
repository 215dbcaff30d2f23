/*
 * Registers the terrain's fields and builds a Bullet height field from its samples. The setters
 * store values unchecked and call changed(), so buildShape repeats the registered checks before
 * using the grid. Vertical scale goes into a copy of the heights, horizontal scale into Bullet's
 * local scaling, and the returned offset moves the centred shape back to its corner.
 */
#include "engine/physics/terrain_collider.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/registry.h"
#include "engine/physics/terrain_shape.h"

namespace mp {

void TerrainCollider::registerType() {
  TypeRegistry::global()
      .add<TerrainCollider, Collider>("TerrainCollider")
      .field("resolutionX", &TerrainCollider::resolutionX_).atLeast(2)
      .field("resolutionZ", &TerrainCollider::resolutionZ_).atLeast(2)
      .field("cellSize", &TerrainCollider::cellSize_).above(0)
      .field("heights", &TerrainCollider::heights_)
      .rule("heights", [](const TerrainCollider& t) -> std::optional<std::string> {
        // Widened before multiplying, so large resolutions do not overflow int.
        const size_t expected = size_t(t.resolutionX_) * size_t(t.resolutionZ_);
        if (t.heights_.size() == expected) return std::nullopt;
        return fmt::format("heights has {} values; resolutionX * resolutionZ needs {}", t.heights_.size(), expected);
      });
}

void TerrainCollider::setHeights(int resolutionX, int resolutionZ, std::vector<float> heights) {
  resolutionX_ = resolutionX;
  resolutionZ_ = resolutionZ;
  heights_ = std::move(heights);
  changed();
}

void TerrainCollider::setCellSize(float metres) {
  cellSize_ = metres;
  changed();
}

detail::ShapeBuild TerrainCollider::buildShape(Vec3 scale, bool onBody) const {
  detail::ShapeBuild b;
  if (onBody) {
    b.error = "a terrain cannot move with a body";
    return b;
  }
  if (resolutionX_ < 2 || resolutionZ_ < 2) {
    b.error = fmt::format("resolutionX {} and resolutionZ {} must both be at least 2", resolutionX_, resolutionZ_);
    return b;
  }
  size_t expected = size_t(resolutionX_) * size_t(resolutionZ_);
  if (heights_.size() != expected) {
    b.error = fmt::format("heights has {} values; resolutionX * resolutionZ needs {}", heights_.size(), expected);
    return b;
  }
  if (!(cellSize_ > 0)) {
    b.error = fmt::format("cellSize {} must be above 0", cellSize_);
    return b;
  }
  auto data = std::make_shared<std::vector<float>>(heights_);
  for (float& h : *data) h *= scale.y;
  // Taken after scaling, so a negative scale.y still gives lo <= hi; the checks above ensure at
  // least four heights.
  auto [lo, hi] = std::minmax_element(data->begin(), data->end());
  // Gives a flat grid some thickness: heights all 2 yield bounds 2 to 2.001.
  float minH = *lo, maxH = std::max(*hi, *lo + 1e-3f);
  auto* shape = new detail::TerrainShape(resolutionX_, resolutionZ_, data->data(), minH, maxH);
  // y stays 1 because the heights are already scaled.
  shape->setLocalScaling(btVector3(cellSize_ * scale.x, 1, cellSize_ * scale.z));
  // The shape keeps only a raw pointer to the heights; the deleter's capture holds them until the
  // shape is gone.
  b.shape = std::shared_ptr<btCollisionShape>(shape, [data](btCollisionShape* s) { delete s; });
  // Bullet centres the grid on its bounds; ours starts at the object's origin.
  b.offset = Vec3((resolutionX_ - 1) * cellSize_ * scale.x * 0.5f, (minH + maxH) * 0.5f,
                  (resolutionZ_ - 1) * cellSize_ * scale.z * 0.5f);
  return b;
}

}  // namespace mp
