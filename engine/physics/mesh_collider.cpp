/*
 * Turns vertex and index lists into a Bullet collision shape. Registration exposes both lists as
 * fields with a rule on the indices; setMesh stores its lists unchecked, so buildShape tests them
 * again before Bullet reads through them. A failed build returns a message in error and no shape.
 * Hulls ignore the indices altogether.
 */
#include "engine/physics/mesh_collider.h"

#include <btBulletCollisionCommon.h>

#include <fmt/format.h>

#include "engine/core/registry.h"
#include "engine/physics/bullet_math.h"

namespace mp {

void MeshCollider::registerType() {
  TypeRegistry::global()
      .add<MeshCollider, Collider>("MeshCollider")
      .field("vertices", &MeshCollider::vertices_)
      .field("indices", &MeshCollider::indices_)
      .rule("indices", [](const MeshCollider& m) -> std::optional<std::string> {
        // An empty list passes here, since a hull needs no indices; the static build refuses it.
        if (m.indices_.size() % 3 != 0)
          return fmt::format("indices has {} entries; it needs a multiple of 3", m.indices_.size());
        for (size_t i = 0; i < m.indices_.size(); ++i)
          if (m.indices_[i] < 0 || size_t(m.indices_[i]) >= m.vertices_.size())
            return fmt::format("indices/{} is {}, outside the {} vertices", i, m.indices_[i], m.vertices_.size());
        return std::nullopt;
      });
}

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  changed();
}

namespace {
/// The triangle data Bullet's mesh shape reads from; lives as long as the shape.
struct MeshData {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  // Holds raw pointers into the two vectors, so neither may grow once the mesh has been added.
  btTriangleIndexVertexArray array;
};
}  // namespace

detail::ShapeBuild MeshCollider::buildShape(Vec3 scale, bool onBody) const {
  detail::ShapeBuild b;
  if (vertices_.empty()) {
    b.error = "vertices is empty";
    return b;
  }
  if (onBody) {
    // A moving mesh collides as the convex hull of its vertices.
    auto hull = std::make_shared<btConvexHullShape>();
    // false puts off the bounds update, which then runs once after the last point instead of once
    // per point.
    for (const Vec3& v : vertices_) hull->addPoint(detail::toBt(v * scale), false);
    hull->recalcLocalAabb();
    b.shape = hull;
    return b;
  }
  if (indices_.empty() || indices_.size() % 3 != 0) {
    b.error = fmt::format("indices has {} entries; it needs a positive multiple of 3", indices_.size());
    return b;
  }
  for (size_t i = 0; i < indices_.size(); ++i) {
    if (indices_[i] < 0 || size_t(indices_[i]) >= vertices_.size()) {
      b.error = fmt::format("indices/{} is {}, outside 0..{}", i, indices_[i], vertices_.size() - 1);
      return b;
    }
  }
  auto data = std::make_shared<MeshData>();
  data->vertices.reserve(vertices_.size() * 3);
  for (const Vec3& v : vertices_) {
    // The scale is baked into the copied vertices, so a new scale needs a new shape.
    Vec3 s = v * scale;
    data->vertices.insert(data->vertices.end(), {s.x, s.y, s.z});
  }
  data->indices = indices_;
  btIndexedMesh mesh;
  // Twelve indices make four triangles, each three ints further on.
  mesh.m_numTriangles = int(data->indices.size() / 3);
  mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data->indices.data());
  mesh.m_triangleIndexStride = 3 * sizeof(int);
  mesh.m_numVertices = int(vertices_.size());
  mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(data->vertices.data());
  mesh.m_vertexStride = 3 * sizeof(btScalar);
  data->array.addIndexedMesh(mesh, PHY_INTEGER);
  auto* shape = new btBvhTriangleMeshShape(&data->array, true);
  // Bullet's mesh shape does not own its triangle data; the deleter's copy of data keeps the
  // buffers alive until the shape is deleted.
  b.shape = std::shared_ptr<btCollisionShape>(shape, [data](btCollisionShape* s) { delete s; });
  return b;
}

}  // namespace mp
