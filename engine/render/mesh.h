#pragma once
// A triangle mesh on the CPU: positions, normals and texture coordinates per
// vertex, 32-bit indices, and its bounds. Uploaded to the GPU on first draw.
// Files: JSON with "positions", optional "normals", "uvs" and "indices", or a
// generated primitive {"primitive": "box", ...} (see Primitives).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gpu_tag.h"

namespace mp {

struct Vertex {
  Vec3 position{0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0};
};

/// An axis-aligned box.
struct Bounds {
  Vec3 min{0}, max{0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  /// The bounds of this box after a transform.
  Bounds transformed(const Mat4& m) const;
};

class Mesh {
 public:
  Mesh() = default;
  Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  /// Loads a mesh file; throws std::runtime_error naming the file, the JSON pointer and the fault.
  static std::shared_ptr<Mesh> load(const std::string& path);

  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  /// Replaces the geometry; indices must address existing vertices (checked).
  [[nodiscard]] bool set(std::vector<Vertex> vertices, std::vector<uint32_t> indices);
  void recalculateNormals();
  const Bounds& bounds() const { return bounds_; }
  uint32_t version() const { return version_; }

  mutable detail::GpuTag gpu;

 private:
  void computeBounds();
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  Bounds bounds_;
  uint32_t version_ = 1;
};

}  // namespace mp
