/*
 * Turns a square grid of heights into ground when the object awakes: a collider to drive on and a
 * mesh to see. Both are built from the same array, cell size and resolution, so they line up. Bad
 * figures are reported and the object gets neither component.
 */
#include "game/play/terrain_surface.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"

namespace game {

void TerrainSurface::registerType() {
  mp::TypeRegistry::global()
      .add<TerrainSurface>("TerrainSurface")
      .field("resolution", &TerrainSurface::resolution)
      .field("cellSize", &TerrainSurface::cellSize)
      .field("heights", &TerrainSurface::heights)
      .field("material", &TerrainSurface::material);
}

void TerrainSurface::awake() {
  // The resolution is tested first, so the casts never see a negative number, and multiplying as
  // size_t keeps a large grid from overflowing int.
  if (resolution < 2 || cellSize <= 0 || heights.size() != size_t(resolution) * size_t(resolution)) {
    mp::Log::errorf("TerrainSurface on \"{}\": {} heights for a resolution of {} and a cell of {} m; the ground is left out",
                    object().path(), heights.size(), resolution, cellSize);
    return;
  }
  auto* collider = object().addComponent<mp::TerrainCollider>();
  collider->setCellSize(cellSize);
  collider->setHeights(resolution, resolution, heights);

  // The mesh takes heights as 0..1 of its height, from 0.
  auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
  // The floor of 0.01 keeps flat ground at height 0 from dividing by zero below.
  float top = std::max(*hi, 0.01f);
  if (*lo < 0) mp::Log::warn("TerrainSurface: heights below 0 are drawn at 0");
  std::vector<float> unit(heights.size());
  // Heights 0, 2 and 5 become 0, 0.4 and 1; the mesh's height of 5 scales them back.
  for (size_t i = 0; i < heights.size(); ++i) unit[i] = std::max(0.0f, heights[i]) / top;
  // Samples sit on cell corners, so 3 samples a side at 2 m span 4 m, not 6.
  float side = cellSize * float(resolution - 1);
  auto* renderer = object().addComponent<mp::MeshRenderer>();
  renderer->setMesh(mp::Primitives::heightField(unit, resolution, resolution, mp::Vec3(side, top, side)));
  if (material) renderer->setSharedMaterial(material.ptr);
}

}  // namespace game
