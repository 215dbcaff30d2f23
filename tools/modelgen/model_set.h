#pragma once
// The game's model set, generated: vehicles, the passenger, scenery and
// buildings. Every model: X right, Y up, Z forward, metres, origin at ground
// level in the middle of its footprint (the coin: at its centre).

#include <string>
#include <vector>

#include "tools/common/output.h"
#include "tools/modelgen/gltf_writer.h"

namespace modelgen {

/// Every model of the set, in a fixed order.
std::vector<Model> buildModelSet();

struct GeneratedFile {
  std::string name;  ///< file name under content/models/
  std::string text;
};
/// The model files the set writes (under content/models/).
std::vector<GeneratedFile> generateFiles();
/// The ground textures the set writes (under content/textures/): tiling
/// asphalt, pavement and grass, 128 x 128, one metre per repeat.
std::vector<GeneratedFile> generateTextures();
/// Both, by path under content/ (models/..., textures/...).
tools::Files generate();

}  // namespace modelgen
