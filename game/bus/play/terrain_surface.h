#pragma once
// Rough ground from a height grid: makes the terrain collider and the drawn
// mesh from one list of heights, so what the wheels feel is what is seen.
// The grid's corner is at the object's origin; rows run along Z, X fastest.
// Bad content (too few samples, a size that does not match) leaves the ground
// out with an error naming the object.

#include <vector>

#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/render/material.h"

namespace game {

class TerrainSurface : public mp::Behaviour {
 public:
  int resolution = 0;         ///< samples along each side, >= 2
  float cellSize = 4;         ///< metres between samples, > 0
  std::vector<float> heights; ///< resolution * resolution, metres
  mp::AssetRef<mp::Material> material;

  void awake() override;
  static void registerType();

 private:
  /// Cells along a side of one drawn chunk.
  static constexpr int kChunkCells = 16;
};

}  // namespace game
