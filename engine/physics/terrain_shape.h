#pragma once
// Bullet's height field, asked for only the cells a box touches. Bullet's own
// query rounds the box to the nearest grid lines and widens it by a cell on
// every side, so a small box (a wheel's ray, a crate) is handed four to nine
// cells for the one or two it lies on. Every caller (contact generation, the
// engine's casts) drops triangles outside its box anyway, so the triangles it
// keeps, their vertices and their order are Bullet's own.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace mp::detail {

class TerrainShape final : public btHeightfieldTerrainShape {
 public:
  /// `heights`: width * length floats, X fastest; they must outlive the shape.
  TerrainShape(int width, int length, const float* heights, float minHeight, float maxHeight);

  /// The triangles of the cells that overlap [aabbMin, aabbMax] (edges included), in Bullet's order.
  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override;
};

}  // namespace mp::detail
