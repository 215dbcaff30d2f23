#pragma once
// Closed-form ray and sphere casts against boxes, spheres, capsules and the
// triangles of meshes and terrain, in double precision in the shape's own
// frame. Bullet's iterative convex casts lose centimetres on shapes of
// hundreds of metres (a level's ground box) and miss outright on large
// triangles, differently from step to step, which shakes a wheel in and out
// of contact; these are exact to float precision at any size and distance.
// Convex hulls (a body's mesh collider) go to Bullet's own convex cast.

#include <btBulletCollisionCommon.h>

namespace mp::detail {

struct CastResult {
  double fraction = 1;  ///< of the cast's length; only hits nearer than this count
  btVector3 normal{0, 1, 0};  ///< world, pointing out of the shape
  const btCollisionObject* object = nullptr;
  int child = -1;  ///< compound child index, -1 for a single shape
  bool hit = false;
};

/// Casts a sphere of `radius` (0: a ray) from `from` to `to` against `shape`
/// at `transform`, keeping the nearest hit in `best`. Casts that start inside
/// a shape do not hit it.
void castAgainstShape(const btCollisionObject& object, const btCollisionShape& shape, const btTransform& transform,
                      const btVector3& from, const btVector3& to, double radius, int child, CastResult& best);

}  // namespace mp::detail
