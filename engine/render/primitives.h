#pragma once
// Generated meshes, sized as level editors make them: a unit box, a 10 x 10
// plane on XZ facing up, a 1 x 1 quad facing -Z (towards a default camera), a
// cylinder and capsule 2 high with radius 0.5, a sphere of radius 0.5, a cone 1
// high with base radius 0.5, and a height-field terrain. All centred on the origin
// except the terrain, whose corner is at the origin.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"

namespace mp {

enum class PrimitiveType { None, Box, Plane, Quad, Cylinder, Sphere, Capsule, Cone };

class Primitives {
 public:
  /// Shared generated mesh of a kind (None gives nullptr).
  static std::shared_ptr<Mesh> get(PrimitiveType type);
  static std::shared_ptr<Mesh> box(Vec3 size = Vec3(1));
  static std::shared_ptr<Mesh> plane(float size = 10, int segments = 10);
  static std::shared_ptr<Mesh> quad();
  /// `segments` around the axis, 3..256.
  static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2, int segments = 24);
  static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2, int segments = 24, int rings = 8);
  static std::shared_ptr<Mesh> cone(float radius = 0.5f, float height = 1, int segments = 24);
  /// Terrain over `size.x` by `size.z` metres from `heights` (rows along Z, each
  /// `columns` values 0..1 scaled by size.y). Needs columns, rows >= 2 and
  /// heights.size() == columns * rows; otherwise a flat 2 x 2 field with a warning.
  static std::shared_ptr<Mesh> heightField(const std::vector<float>& heights, int columns, int rows, Vec3 size);
  /// Name of a type ("box"), and the type of a name (None when unknown).
  static const char* name(PrimitiveType type);
  static PrimitiveType fromName(const std::string& name);
};

}  // namespace mp
