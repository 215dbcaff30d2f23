#pragma once
// A triangle mesh on the CPU: positions, normals, texture coordinates and
// colours per vertex, 32-bit indices, and its bounds. Uploaded to the GPU on
// first draw. Submeshes split the indices by material slot; a mesh from a model
// file carries its own materials (slot i draws submesh i) and the node tree it
// was flattened from. A model file's vertices and indices are built on first
// use (a draw or a read of them; Assets::verify for the content check), so a
// headless run that draws nothing builds nothing; its bounds, submeshes, nodes
// and materials are there from the load.
// Files: JSON with "positions", optional "normals", "uvs" and "indices", a
// generated primitive {"primitive": "box", ...} (see Primitives), or a glTF
// model (.gltf/.glb, see GltfLoader): "models/bus.glb" is the whole model in
// its own space, "models/bus.glb#Node" that node's subtree in the node's space.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/creation_serial.h"
#include "engine/render/gpu_tag.h"

namespace mp {

class Material;

struct Vertex {
  Vec3 position{0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0};
  Color color{1, 1, 1, 1};  ///< multiplies the material colour
};

/// A run of indices drawn with one material slot.
struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

/// A node of the model a mesh came from: its pose relative to its parent.
struct MeshNode {
  std::string name;
  int parent = -1;  ///< index into nodes(), -1 for a root
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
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

  const std::vector<Vertex>& vertices() const {
    build();
    return vertices_;
  }
  const std::vector<uint32_t>& indices() const {
    build();
    return indices_;
  }
  /// Replaces the geometry; indices must address existing vertices (checked).
  [[nodiscard]] bool set(std::vector<Vertex> vertices, std::vector<uint32_t> indices);
  void recalculateNormals();

  /// Fills a mesh's vertices and indices; throws std::runtime_error saying what is wrong.
  using Builder = std::function<void(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices)>;
  /// Geometry built on first use: the bounds and submeshes are known now, and the
  /// builder must make `vertexCount` vertices and the indices the submeshes cover,
  /// within those bounds. A build that throws or breaks that is logged as an error
  /// naming `source` (the file) and leaves the mesh empty (drawn as nothing).
  void setDeferred(std::string source, Bounds bounds, size_t vertexCount, std::vector<SubMesh> submeshes,
                   Builder builder);
  /// Whether the vertices and indices are in memory yet.
  bool built() const { return built_; }
  /// Builds deferred geometry now (the content check); throws when it cannot be built.
  void verify() const;
  const Bounds& bounds() const { return bounds_; }
  uint32_t version() const { return version_; }
  /// Orders meshes by when they were made.
  uint64_t serial() const { return serial_.value(); }

  /// Submeshes; at least one (all indices) when none were set.
  int submeshCount() const { return submeshes_.empty() ? 1 : int(submeshes_.size()); }
  /// Submesh i, clamped to the ones there are.
  SubMesh submesh(int i) const;
  /// Splits the indices by slot; runs must lie inside the indices (checked).
  [[nodiscard]] bool setSubmeshes(std::vector<SubMesh> submeshes);
  /// The model file's own materials, slot i for submesh i (may be empty).
  std::vector<std::shared_ptr<Material>> materials;
  /// The node tree of the model file, parents before children (may be empty).
  std::vector<MeshNode> nodes;

  mutable detail::GpuTag gpu;

 private:
  void computeBounds();
  void build() const {
    if (built_) return;
    std::lock_guard lock(buildMutex_);
    if (!built_) buildNow();
  }
  void buildNow() const;
  mutable std::vector<Vertex> vertices_;
  mutable std::vector<uint32_t> indices_;
  mutable std::vector<SubMesh> submeshes_;
  Bounds bounds_;
  uint32_t version_ = 1;
  mutable Builder builder_;
  size_t deferredVertices_ = 0;
  std::string source_;
  mutable std::string buildError_;  ///< why the deferred build failed, if it did
  mutable std::mutex buildMutex_;
  mutable std::atomic<bool> built_{true};
  detail::CreationSerial serial_;
};

}  // namespace mp
