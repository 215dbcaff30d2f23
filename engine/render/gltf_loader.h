#pragma once
// Loads glTF 2.0 models (.gltf with its buffers, or .glb) into one Mesh: every
// node of the default scene flattened into the model's space, one submesh per
// glTF material with that material converted (base colour and texture, vertex
// colours, metallic, roughness as 1 - smoothness, emission and its texture,
// blended alpha as a transparent material), and the node tree kept in
// Mesh::nodes. "file.gltf#Node" loads that node's subtree in the node's own
// space, so an object placed at the node's pose (an arm, a leg, a wheel) turns
// about the node's origin.
//
// Axes: glTF is right-handed with +X to the left of a model facing +Z; the
// engine is left-handed with +X to the right. X is mirrored on load (and on
// write by the model tool) and triangles are turned around, so fronts stay fronts.
// Textures are image files next to the model; embedded images are not read.
//
// A load checks everything the mesh will be built from and sets its bounds,
// submeshes, nodes and materials; the vertices and indices are built on first
// use (Mesh::setDeferred), from the parsed file kept until then.

#include <memory>
#include <string>

#include "engine/render/mesh.h"

namespace mp {

class GltfLoader {
 public:
  /// Whether a mesh path names a glTF file (.gltf or .glb, with or without "#Node").
  static bool handles(const std::string& path);
  /// Loads a model; throws std::runtime_error naming the file, the place in it and the fault.
  static std::shared_ptr<Mesh> load(const std::string& path);
};

}  // namespace mp
