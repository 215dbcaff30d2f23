#pragma once
// Builds meshes the way a modeller does: parts are added in place (under the
// current transform, colour and material slot) and come out as one Mesh with a
// submesh per material slot. Shapes: boxes, rounded boxes, profiles extruded
// along Z, profiles lathed around Y, and whole meshes merged in (static
// geometry). UVs of boxes and extrusions are in metres, so tiled materials keep
// their scale whatever the part's size.
//
// Winding: front faces wind clockwise seen from outside (the engine's rule), so
// normals point out of every closed shape.

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace mp {

class MeshBuilder {
 public:
  /// Transform applied to the parts added next (model space of the result).
  void setTransform(const Mat4& m) { transform_ = m; }
  const Mat4& transform() const { return transform_; }
  /// Vertex colour of the parts added next (multiplies the material colour).
  void setColor(Color c) { color_ = c; }
  /// Material slot of the parts added next, 0..63.
  void setMaterial(int slot);

  void addTriangle(Vec3 a, Vec3 b, Vec3 c);
  /// A flat quad a-b-c-d, clockwise seen from the side it faces.
  void addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);
  void addBox(Vec3 center, Vec3 size);
  /// A box with edges rounded to `radius` metres (clamped to half the smallest
  /// side), `segments` steps per quarter round, 1..16.
  void addRoundedBox(Vec3 center, Vec3 size, float radius, int segments = 3);
  /// A closed polygon in the XY plane (counter-clockwise seen from -Z, any simple
  /// shape) extruded from z0 to z1, with caps. Edges meeting at under
  /// `smoothAngle` degrees share normals (a rounded roof reads as rounded).
  void addExtrusion(const std::vector<Vec2>& profile, float z0, float z1, float smoothAngle = 30);
  /// A profile of (radius, height) points revolved around the Y axis in
  /// `segments` steps, 3..256. Points on the axis (radius 0) close the shape.
  /// Listed from bottom to top, the surface faces outwards.
  void addLathe(const std::vector<Vec2>& profile, int segments = 24);
  /// A cylinder along Y: radius, height, centred on `center`.
  void addCylinder(Vec3 center, float radius, float height, int segments = 24);
  /// A sphere of `radius` around `center`.
  void addSphere(Vec3 center, float radius, int segments = 16, int rings = 10);
  /// Merges a whole mesh under the current transform, colour and slot.
  void addMesh(const Mesh& mesh);

  bool empty() const { return vertices_.empty(); }
  /// The mesh: one submesh per slot used, in slot order (empty slots give empty submeshes).
  std::shared_ptr<Mesh> build() const;

 private:
  uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv);
  void triangle(uint32_t a, uint32_t b, uint32_t c);

  Mat4 transform_{1};
  Color color_{1, 1, 1, 1};
  int slot_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<std::vector<uint32_t>> slots_{1};
};

}  // namespace mp
