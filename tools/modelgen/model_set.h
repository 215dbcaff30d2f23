#pragma once
// The game's model set, generated: vehicles, the passenger, scenery and
// buildings. Every model: X right, Y up, Z forward, metres, origin at ground
// level in the middle of its footprint (the coin: at its centre).

#include <string>
#include <vector>

#include "tools/modelgen/gltf_writer.h"

namespace modelgen {

/// Every model of the set, in a fixed order.
std::vector<Model> buildModelSet();

struct GeneratedFile {
  std::string name;  ///< file name under content/models/
  std::string text;
};
/// The files the set writes.
std::vector<GeneratedFile> generateFiles();

}  // namespace modelgen
