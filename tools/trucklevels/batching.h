#pragma once
// Static batching: scenery that never moves is merged into one mesh per
// material and level, so a level draws (and tests for visibility) a few dozen
// meshes, not thousands; the rocks and fences, placed copies of the shared
// models, are merged into one model of the level.

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/gltf_loader.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/primitives.h"
#include "tools/modelgen/gltf_writer.h"
#include "tools/trucklevels/trucklevels.h"

namespace trucklevels {

namespace fs = std::filesystem;

struct Batch {
  struct Data {
    std::vector<double> pos, nrm, uv;
    std::vector<uint32_t> idx;
  };
  std::map<std::string, Data> byMaterial;

  static std::shared_ptr<mp::Mesh> lowPoly(const std::string& primitive) {
    if (primitive == "Cylinder") return mp::Primitives::cylinder(0.5f, 2, 6);
    if (primitive == "Cone") return mp::Primitives::cone(0.5f, 1, 6);
    if (primitive == "Sphere") return mp::Primitives::sphere(0.5f, 7, 4);
    return mp::Primitives::box();
  }
  static mp::Mat4 placement(const Json& pos, const Json& rot, const Json& scale) {
    mp::Vec3 p(0), r(0), sc(1);
    if (!pos.is_null()) p = {pos[0].get<float>(), pos[1].get<float>(), pos[2].get<float>()};
    if (!rot.is_null()) r = {rot[0].get<float>(), rot[1].get<float>(), rot[2].get<float>()};
    if (!scale.is_null()) sc = {scale[0].get<float>(), scale[1].get<float>(), scale[2].get<float>()};
    return glm::translate(mp::Mat4(1), p) * glm::mat4_cast(mp::eulerDegrees(r)) * glm::scale(mp::Mat4(1), sc);
  }
  /// Merges a mesh part (as meshPart makes it) placed under `parent`.
  void add(const Json& part, const mp::Mat4& parent = mp::Mat4(1)) {
    mp::Mat4 m = parent * placement(part.value("position", Json()), part.value("rotation", Json()), part.value("scale", Json()));
    for (auto& child : part.value("children", Json::array())) add(child, m);
    for (auto& c : part["components"]) {
      if (c["type"] != "MeshRenderer") continue;
      auto mesh = lowPoly(c["primitive"].get<std::string>());
      Data& d = byMaterial[c["materials"][0].get<std::string>()];
      uint32_t base = uint32_t(d.pos.size() / 3);
      glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(m)));
      for (const mp::Vertex& v : mesh->vertices()) {
        mp::Vec3 p = mp::Vec3(m * mp::Vec4(v.position, 1));
        mp::Vec3 n = glm::normalize(normalMat * v.normal);
        for (int k = 0; k < 3; ++k) d.pos.push_back(round3(p[k]));
        for (int k = 0; k < 3; ++k) d.nrm.push_back(std::round(n[k] * 100) / 100);
        d.uv.push_back(std::round(v.uv.x * 100) / 100);
        d.uv.push_back(std::round(v.uv.y * 100) / 100);
      }
      for (uint32_t i : mesh->indices()) d.idx.push_back(base + i);
    }
  }
  /// One object per material with its merged mesh, written beside the level.
  void write(Out& out, Json& root, const std::string& prefix, int layer) {
    for (auto& [material, d] : byMaterial) {
      std::string name = fs::path(material).stem().string();
      std::string rel = "models/truck/" + prefix + "_" + name + ".json";
      out.json(rel, Json{{"positions", d.pos}, {"normals", d.nrm}, {"uvs", d.uv}, {"indices", d.idx}});
      Json o = object("Batched " + name);
      if (layer >= 0) o["layer"] = layer;
      o["components"].push_back({{"type", "MeshRenderer"}, {"mesh", rel}, {"materials", {material}}});
      root["children"].push_back(o);
    }
    byMaterial.clear();
  }
};

/// The level's rocks and fences: every placed copy of those shared models
/// (content/models/*.glb) merged into one model of the level, a part per model
/// material, so a level builds and tests one object for them, not hundreds.
/// Trees stay objects: their detail would make the merged files three times as large.
struct SceneryModels {
  struct Part {
    mp::Material material;
    std::vector<mp::Vertex> vertices;
    std::vector<uint32_t> indices;
  };
  std::map<std::string, std::shared_ptr<mp::Mesh>> models;
  std::map<std::string, Part> parts;  ///< by model and slot, so the file's order is fixed

  const mp::Mesh& load(const std::string& name) {
    auto& m = models[name];
    if (!m) m = mp::GltfLoader::load(std::string(MP_CONTENT_DIR) + "/models/" + name + ".glb");
    return *m;
  }
  /// A copy of the model placed as a modelPart of that name would be.
  void add(const Json& part) {
    std::string mesh = part["components"][0]["mesh"].get<std::string>();
    std::string name = fs::path(mesh).stem().string();
    const mp::Mesh& model = load(name);
    mp::Mat4 m = Batch::placement(part.value("position", Json()), part.value("rotation", Json()), part.value("scale", Json()));
    glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(m)));
    bool mirrored = glm::determinant(glm::mat3(m)) < 0;
    const auto& vertices = model.vertices();
    const auto& indices = model.indices();
    for (int s = 0; s < model.submeshCount(); ++s) {
      mp::SubMesh run = model.submesh(s);
      if (run.indexCount == 0 || size_t(s) >= model.materials.size() || !model.materials[size_t(s)]) continue;
      const mp::Material& look = *model.materials[size_t(s)];
      if (look.mainTexture() || look.emissionMap())
        throw std::runtime_error(mesh + ": part " + std::to_string(s) + " has a texture, which merging does not carry");
      char key[16];
      std::snprintf(key, sizeof key, "/%03d", s);
      auto [it, fresh] = parts.try_emplace(name + key);
      Part& p = it->second;
      if (fresh) p.material = look;
      std::map<uint32_t, uint32_t> local;  // the run's vertices, each once
      std::vector<uint32_t> tri;
      for (uint32_t k = run.firstIndex; k < run.firstIndex + run.indexCount; ++k) {
        uint32_t i = indices[k];
        auto [at, added] = local.try_emplace(i, uint32_t(p.vertices.size()));
        if (added) {
          mp::Vertex v = vertices[i];
          v.position = mp::Vec3(m * mp::Vec4(v.position, 1));
          v.normal = glm::normalize(normalMat * v.normal);
          p.vertices.push_back(v);
        }
        tri.push_back(at->second);
        if (tri.size() == 3) {
          if (mirrored) std::swap(tri[1], tri[2]);
          p.indices.insert(p.indices.end(), tri.begin(), tri.end());
          tri.clear();
        }
      }
    }
  }
  /// The merged model, written beside the level, and its object.
  void write(Out& out, Json& root, const std::string& rel, int layer) {
    if (parts.empty()) return;
    modelgen::Model model;
    model.name = fs::path(rel).stem().string();
    std::vector<mp::Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<mp::SubMesh> runs;
    for (auto& [key, p] : parts) {
      uint32_t base = uint32_t(vertices.size());
      runs.push_back({uint32_t(indices.size()), uint32_t(p.indices.size())});
      vertices.insert(vertices.end(), p.vertices.begin(), p.vertices.end());
      for (uint32_t i : p.indices) indices.push_back(base + i);
      model.materials.push_back(p.material);
    }
    auto mesh = std::make_shared<mp::Mesh>();
    if (!mesh->set(std::move(vertices), std::move(indices)) || !mesh->setSubmeshes(std::move(runs)))
      throw std::runtime_error(rel + ": the merged scenery does not make a mesh");
    model.nodes.push_back({model.name, -1, mp::Vec3(0), mp::Quat(1, 0, 0, 0), mesh});
    out.bytes(rel, modelgen::writeGlb(model));
    Json o = object("Scenery");
    o["layer"] = layer;
    o["components"].push_back({{"type", "MeshRenderer"}, {"mesh", rel}});
    root["children"].push_back(o);
    parts.clear();
  }
};

}  // namespace trucklevels
