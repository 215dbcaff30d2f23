#pragma once
// A triangle mesh collider from vertex and index lists (code or content).
// Static: the exact triangles. On a body: the convex hull of the vertices.

#include <vector>

#include "engine/physics/collider.h"

namespace mp {

class MeshCollider final : public Collider {
 public:
  static void registerType();
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  /// Vertices in the object's own axes, metres; three indices per triangle.
  void setMesh(std::vector<Vec3> vertices, std::vector<int> indices);

 protected:
  detail::ShapeBuild buildShape(Vec3 scale, bool onBody) const override;

 private:
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
};

}  // namespace mp
