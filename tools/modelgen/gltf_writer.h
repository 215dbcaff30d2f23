#pragma once
// Writes a model as one binary glTF 2.0 file (.glb: the JSON and its one buffer,
// so loading decodes no text into bytes), in glTF's axes (X mirrored back, triangles turned around; see GltfLoader), with
// positions rounded to 1/4096 m so the same build writes the same bytes.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace modelgen {

struct ModelNode {
  std::string name;
  int parent = -1;                    ///< index of the parent node, -1 for a root
  mp::Vec3 position{0};               ///< metres, relative to the parent
  mp::Quat rotation{1, 0, 0, 0};
  std::shared_ptr<mp::Mesh> mesh;     ///< submesh i uses material i; may be null
};

struct Model {
  std::string name;  ///< file stem: "bus_body" gives bus_body.glb
  std::vector<mp::Material> materials;
  std::vector<ModelNode> nodes;
};

/// The bytes of a model's .glb file.
std::string writeGlb(const Model& model);

}  // namespace modelgen
