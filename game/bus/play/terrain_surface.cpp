/*
 * Builds a square piece of ground once, at creation, from a grid of heights. After checking the
 * grid it hands the heights to a terrain collider, then cuts the same samples into child objects
 * that each carry a mesh. Later changes to the fields have no effect on what was built.
 */
#include "game/bus/play/terrain_surface.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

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
  // Indexing below relies on this test: a resolution of 3 needs exactly 9 heights. At least two
  // samples a side are needed for one cell, which also keeps `side` above zero.
  if (resolution < 2 || cellSize <= 0 || heights.size() != size_t(resolution) * size_t(resolution)) {
    mp::Log::errorf("TerrainSurface on \"{}\": {} heights for a resolution of {} and a cell of {} m; the ground is left out",
                    object().path(), heights.size(), resolution, cellSize);
    return;
  }
  auto* collider = object().addComponent<mp::TerrainCollider>();
  collider->setCellSize(cellSize);
  collider->setHeights(resolution, resolution, heights);

  // Drawn in square chunks: each is lit by the lights near it (a renderer takes
  // only a few), and the texture spans the whole ground.
  const int n = resolution;
  const float side = cellSize * float(n - 1);
  // Clamping lets the normals ask for neighbours beyond the border; they get the nearest edge
  // sample.
  auto height = [&](int x, int z) { return heights[size_t(std::clamp(z, 0, n - 1) * n + std::clamp(x, 0, n - 1))]; };
  // With 40 samples a side there are 39 cells, so chunks start at 0, 16 and 32 and the last is 7
  // cells wide. Neighbouring chunks both contain their common border samples, which leaves no gap.
  for (int z0 = 0; z0 < n - 1; z0 += kChunkCells)
    for (int x0 = 0; x0 < n - 1; x0 += kChunkCells) {
      int x1 = std::min(n - 1, x0 + kChunkCells), z1 = std::min(n - 1, z0 + kChunkCells);
      std::vector<mp::Vertex> v;
      std::vector<uint32_t> idx;
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
          mp::Vertex vert;
          vert.position = {float(x - x0) * cellSize, height(x, z), float(z - z0) * cellSize};
          // Normal from the neighbours' slope.
          mp::Vec3 nrm(height(x - 1, z) - height(x + 1, z), 2 * cellSize, height(x, z - 1) - height(x, z + 1));
          // Heights of 1 to the left and 3 to the right with 4 m cells give x = -2 and y = 8,
          // leaning away from the rise. Neighbours come from the whole grid, so shading agrees
          // across chunk borders.
          vert.normal = glm::normalize(nrm);
          vert.uv = {float(x) * cellSize / side, float(z) * cellSize / side};
          v.push_back(vert);
        }
      const uint32_t w = uint32_t(x1 - x0 + 1);
      for (uint32_t r = 0; r + 1 < uint32_t(z1 - z0 + 1); ++r)
        for (uint32_t c = 0; c + 1 < w; ++c) {
          // Corners of one cell: b follows a along X, d lies one row further along Z, and e is
          // opposite a.
          uint32_t a = r * w + c, b = a + 1, d = a + w, e = d + 1;
          // Clockwise seen from above: front faces in the left-handed world.
          idx.insert(idx.end(), {a, e, b, a, d, e});
        }
      mp::SceneObject* chunk = engine().createObject("Ground Chunk", &object());
      // Vertices are relative to the chunk's first sample, so the chunk itself must be moved
      // there.
      chunk->setLocalPosition({float(x0) * cellSize, 0, float(z0) * cellSize});
      auto* renderer = chunk->addComponent<mp::MeshRenderer>();
      renderer->setMesh(std::make_shared<mp::Mesh>(std::move(v), std::move(idx)));
      renderer->castShadows = false;
      if (material) renderer->setSharedMaterial(material.ptr);
    }
}

}  // namespace game
