/*
 * Turns a Model into the bytes of a binary glTF file by filling a tinygltf model and letting the
 * library serialise it to a string. Materials go in first and in order, so a submesh index can
 * serve as a material index. Then each node's vertex streams and triangle lists are appended to
 * one byte buffer, which is copied into the glTF model only after the last node. Mirroring X
 * touches positions, normals, rotations and triangle order, so these four must change together.
 */
#include "tools/modelgen/gltf_writer.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace modelgen {

namespace {

// A plain 2.2 power stands in for the exact sRGB curve: 0.5 gives about 0.218. Clamping first
// keeps a negative value from turning into NaN.
double toLinear(float srgb) { return std::pow(double(std::clamp(srgb, 0.0f, 1.0f)), 2.2); }
float quantize(float v) { return std::round(v * 4096.0f) / 4096.0f; }
// 1/4096 keeps millimetres; colours and normals need far less.
double round6(double v) { return std::round(v * 1e6) / 1e6; }

struct Packer {
  tinygltf::Model& m;
  std::vector<unsigned char>& bytes;

  // Appends one stream and returns the index of its accessor. count is in elements, not floats:
  // three VEC3 vertices are 36 bytes and count 3. Bounds are passed for positions only, where glTF
  // requires them.
  int add(const void* data, size_t size, int target, int componentType, int type, size_t count,
          std::vector<double> mn = {}, std::vector<double> mx = {}) {
    while (bytes.size() % 4) bytes.push_back(0);
    // The offset is read after the padding above, so it is a multiple of 4, as float and uint32
    // data need: 10 bytes become 12, and the view starts at 12.
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = bytes.size();
    v.byteLength = size;
    v.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), p, p + size);
    m.bufferViews.push_back(v);
    tinygltf::Accessor a;
    a.bufferView = int(m.bufferViews.size()) - 1;
    a.byteOffset = 0;
    a.normalized = false;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    a.minValues = std::move(mn);
    a.maxValues = std::move(mx);
    m.accessors.push_back(a);
    return int(m.accessors.size()) - 1;
  }
};

}  // namespace

std::string writeGlb(const Model& model) {
  tinygltf::Model m;
  m.asset.version = "2.0";
  m.asset.generator = "motorpool modelgen";
  for (const mp::Material& src : model.materials) {
    tinygltf::Material g;
    g.name = src.name;
    mp::Color c = src.color();
    g.pbrMetallicRoughness.baseColorFactor = {round6(toLinear(c.r)), round6(toLinear(c.g)), round6(toLinear(c.b)),
                                              round6(c.a)};
    g.pbrMetallicRoughness.metallicFactor = round6(src.metallic);
    g.pbrMetallicRoughness.roughnessFactor = round6(1.0 - src.smoothness);
    if (src.kind == mp::MaterialKind::Transparent) g.alphaMode = "BLEND";
    if (src.hasProperty("_Intensity")) {
      mp::Color e = src.getColor("_EmissionColor", c);
      g.emissiveFactor = {round6(toLinear(e.r)), round6(toLinear(e.g)), round6(toLinear(e.b))};
      float k = src.getFloat("_Intensity", 1);
      // Emissive factors stop at 1, so the brightness goes into the extension. A strength of 1 is
      // its default and is left out.
      if (k != 1) {
        tinygltf::Value::Object o;
        o["emissiveStrength"] = tinygltf::Value(round6(k));
        g.extensions["KHR_materials_emissive_strength"] = tinygltf::Value(o);
      }
    }
    m.materials.push_back(g);
  }
  bool strength = false;
  for (auto& g : m.materials) strength |= g.extensions.count("KHR_materials_emissive_strength") > 0;
  if (strength) m.extensionsUsed.push_back("KHR_materials_emissive_strength");

  tinygltf::Buffer buffer;
  Packer pack{m, buffer.data};
  tinygltf::Scene scene;
  scene.name = model.name;
  for (size_t ni = 0; ni < model.nodes.size(); ++ni) {
    const ModelNode& src = model.nodes[ni];
    tinygltf::Node n;
    n.name = src.name;
    if (src.position != mp::Vec3(0))
      n.translation = {round6(-quantize(src.position.x)), round6(quantize(src.position.y)), round6(quantize(src.position.z))};
    if (src.rotation != mp::Quat(1, 0, 0, 0))  // mirrored X: (w, x, y, z) -> (w, x, -y, -z)
      n.rotation = {round6(src.rotation.x), round6(-src.rotation.y), round6(-src.rotation.z), round6(src.rotation.w)};
    if (src.mesh && !src.mesh->indices().empty()) {
      const auto& vs = src.mesh->vertices();
      std::vector<float> pos, nrm, uv, col;
      // The bounds start inside out and take the mirrored, rounded values, so they match the
      // stored floats exactly: x from -1 to 3 is written with bounds -3 and 1.
      std::vector<double> mn{1e30, 1e30, 1e30}, mx{-1e30, -1e30, -1e30};
      for (const mp::Vertex& v : vs) {
        float p[3] = {-quantize(v.position.x), quantize(v.position.y), quantize(v.position.z)};
        for (int k = 0; k < 3; ++k) {
          pos.push_back(p[k]);
          mn[size_t(k)] = std::min(mn[size_t(k)], double(p[k]));
          mx[size_t(k)] = std::max(mx[size_t(k)], double(p[k]));
        }
        nrm.insert(nrm.end(), {float(round6(-v.normal.x)), float(round6(v.normal.y)), float(round6(v.normal.z))});
        // glTF puts v 0 at the top of the image, so 0.25 becomes 0.75.
        uv.insert(uv.end(), {quantize(v.uv.x), quantize(1.0f - v.uv.y)});
        col.insert(col.end(), {float(round6(toLinear(v.color.r))), float(round6(toLinear(v.color.g))),
                               float(round6(toLinear(v.color.b))), float(round6(v.color.a))});
      }
      size_t count = vs.size();
      int aPos = pack.add(pos.data(), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER, TINYGLTF_COMPONENT_TYPE_FLOAT,
                          TINYGLTF_TYPE_VEC3, count, mn, mx);
      int aNrm = pack.add(nrm.data(), nrm.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER, TINYGLTF_COMPONENT_TYPE_FLOAT,
                          TINYGLTF_TYPE_VEC3, count);
      int aUv = pack.add(uv.data(), uv.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER, TINYGLTF_COMPONENT_TYPE_FLOAT,
                         TINYGLTF_TYPE_VEC2, count);
      int aCol = pack.add(col.data(), col.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER, TINYGLTF_COMPONENT_TYPE_FLOAT,
                          TINYGLTF_TYPE_VEC4, count);
      tinygltf::Mesh gm;
      gm.name = src.name;
      const auto& idx = src.mesh->indices();
      for (int s = 0; s < src.mesh->submeshCount(); ++s) {
        mp::SubMesh sub = src.mesh->submesh(s);
        // An empty slot is skipped, yet s still counts it, so later submeshes keep their material.
        if (sub.indexCount == 0) continue;
        std::vector<uint32_t> tri;
        // The i + 2 test drops an incomplete last triangle: seven indices from 0 give triangles at
        // 0 and 3 only.
        for (uint32_t i = sub.firstIndex; i + 2 < sub.firstIndex + sub.indexCount; i += 3)
          tri.insert(tri.end(), {idx[i], idx[i + 2], idx[i + 1]});  // glTF fronts wind the other way
        tinygltf::Primitive p;
        p.attributes = {{"POSITION", aPos}, {"NORMAL", aNrm}, {"TEXCOORD_0", aUv}, {"COLOR_0", aCol}};
        p.indices = pack.add(tri.data(), tri.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
                             TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, tri.size());
        p.material = s < int(m.materials.size()) ? s : -1;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        gm.primitives.push_back(p);
      }
      m.meshes.push_back(gm);
      n.mesh = int(m.meshes.size()) - 1;
    }
    m.nodes.push_back(n);
    // The parent must already be in m.nodes, so a node's parent index has to be lower than its
    // own.
    if (src.parent < 0) scene.nodes.push_back(int(ni));
    else m.nodes[size_t(src.parent)].children.push_back(int(ni));
  }
  m.buffers.push_back(buffer);
  m.scenes.push_back(scene);
  m.defaultScene = 0;
  tinygltf::TinyGLTF writer;
  std::ostringstream out;
  writer.WriteGltfSceneToStream(&m, out, false, true);
  return out.str();
}

}  // namespace modelgen
