// A level's terrain: flat beside the road, rising into seeded hills away from it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/trucklevels/trucklevels.h"

namespace trucklevels {

// Gives each grid sample a height from 0 to 255, where 255 stands for `hills` metres. Ground
// within half the road's width plus kFlatMargin of the route stays 0; beyond it a smooth ramp over
// kHillRise metres scales a seeded wave pattern.
Terrain makeTerrain(const Route& route, double width, double hills, uint64_t seed) {
  Terrain t;
  t.height = hills;
  tools::Rng rng = seeded(seed);
  double phase[6];
  for (double& p : phase) p = rng.range(0, 2 * kPi);
  double cell = kTerrainSize / (kTerrainSamples - 1);
  for (int r = 0; r < kTerrainSamples; ++r)
    for (int c = 0; c < kTerrainSamples; ++c) {
      V2 p{kTerrainCorner + c * cell, kTerrainCorner + r * cell};
      double d = route.distance(p) - (width / 2 + kFlatMargin);
      double rise = d <= 0 ? 0 : std::min(1.0, d / kHillRise);
      rise = rise * rise * (3 - 2 * rise);
      // The waves swing around 0.55 by at most 0.45, so this stays between 0.1 and 1.
      double n = 0.55 + 0.25 * std::sin(p.x * 0.021 + phase[0]) * std::cos(p.z * 0.017 + phase[1]) +
                 0.15 * std::sin(p.x * 0.053 + p.z * 0.031 + phase[2]) + 0.05 * std::cos(p.z * 0.11 + phase[3]);
      double h = std::clamp(rise * n, 0.0, 1.0);
      t.samples.push_back(uint8_t(std::lround(h * 255)));
    }
  return t;
}

}  // namespace trucklevels
