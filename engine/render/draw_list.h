#pragma once
// What one camera draws, worked out before any GL call (internal): the parts of
// the visible renderers, the opaque ones sorted and grouped into instanced
// batches, nearest batch first, then the blended ones far to near, one a batch.
// RenderDevice submits it; tests read it without a GL context.
//
// Rules that the pixels depend on:
// - A part fades (1 solid, towards 0) over the last tenth of its layer's cull
//   distance, at most 10 m, measured as the camera measures that distance.
// - Opaque parts of the same material, mesh part, winding, shadow receiving and
//   cell share a batch. The cell is the part's 32 m ground cell while lights are
//   in view and it is within 100 m of the camera, else 0 (one batch per
//   material); a large object (over 24 m across the ground) has a cell of its
//   own and takes the large-object light list.
// - Blended parts keep the order they were collected in among equal depths.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace mp {

class Camera;

namespace detail {

/// One instanced draw's worth: a mesh part with one material.
struct DrawPart {
  MeshRenderer* renderer;
  Material* material;
  Mesh* mesh;
  SubMesh sub;
  uint64_t cell;   ///< ground cell of the renderer (batches stay local)
  float depth;     ///< along the view, metres (blended parts: far to near)
  float fade;      ///< 1 = solid, towards 0 near the cull distance
  bool mirrored;
  bool large;      ///< lit from the large-object light list, never batched
  uint32_t order;  ///< place in collection: the last tie-break of every sort
  /// Not quite solid: drawn dissolving (as the shader tests the fade).
  bool fading() const { return fade < 0.999f; }
};

struct DrawBatch {
  size_t first, count;  ///< into DrawList::parts()
  Bounds bounds;        ///< of its renderers together
  bool blended;
  bool fades;           ///< some part is not quite solid: the program fades
};

/// What the draw list reads of a camera.
struct DrawView {
  Vec3 position{0}, forward{0, 0, 1};
  /// Per layer, metres; 0 (or below) = no fading on that layer.
  std::array<float, 32> cullDistance{};
  bool spherical = false;   ///< cull distances from the position, else along the view
  bool localCells = false;  ///< point or spot lights in view: near batches keep to cells
  static DrawView of(const Camera& cam, bool lightsInView);
};

/// The fade of a part `distance` metres out on a layer culled at `cull` metres.
float fadeAt(float cull, float distance);
/// The 32 m ground cell holding `p` (x and z), as one key.
uint64_t groundCell(Vec3 p);

/// The mesh a renderer draws: its file, else its primitive; null with neither.
const Mesh* drawnMeshOf(const MeshRenderer& r);
/// The material shown where none is set (magenta).
Material& fallbackMaterial();
/// Calls f(material, submesh) for each part of `mesh` that `r` draws: with one
/// submesh, each of its materials draws the whole mesh (passes); with several,
/// slot i draws submesh i with the renderer's material i if set, else the mesh's own.
template <class F>
void forEachPart(const MeshRenderer& r, const Mesh& mesh, F&& f) {
  int n = mesh.submeshCount();
  if (n == 1) {
    SubMesh all = mesh.submesh(0);
    if (r.materials.empty()) f(!mesh.materials.empty() && mesh.materials[0] ? mesh.materials[0].get() : &fallbackMaterial(), all);
    for (auto& slot : r.materials) f(slot.ptr ? slot.ptr.get() : &fallbackMaterial(), all);
    return;
  }
  for (int i = 0; i < n; ++i) {
    SubMesh sub = mesh.submesh(i);
    if (sub.indexCount == 0) continue;
    Material* m = size_t(i) < r.materials.size() && r.materials[size_t(i)].ptr ? r.materials[size_t(i)].ptr.get()
                  : size_t(i) < mesh.materials.size() && mesh.materials[size_t(i)] ? mesh.materials[size_t(i)].get()
                                                                                   : &fallbackMaterial();
    f(m, sub);
  }
}

class DrawList {
 public:
  /// Collects, sorts and batches what `visible` draws from `view`.
  void build(const DrawView& view, const std::vector<MeshRenderer*>& visible);
  /// Opaque parts in batch order of their sort, then the blended ones far to near.
  const std::vector<DrawPart>& parts() const { return parts_; }
  /// Opaque batches nearest first, then one per blended part.
  const std::vector<DrawBatch>& batches() const { return batches_; }
  size_t opaqueCount() const { return opaqueCount_; }
  bool empty() const { return parts_.empty(); }

 private:
  // Kept between frames, so a steady frame allocates nothing.
  std::vector<DrawPart> parts_, blended_;
  std::vector<DrawBatch> batches_;
  size_t opaqueCount_ = 0;
};

}  // namespace detail
}  // namespace mp
