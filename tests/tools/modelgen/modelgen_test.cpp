// The model tool: the committed models are what it writes, and each one loads
// with the size, materials and parts that content relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/render/gltf_loader.h"
#include "engine/render/material.h"
#include "tools/modelgen/model_set.h"

namespace modelgen {
namespace {

const std::filesystem::path kModels = std::filesystem::path(MP_CONTENT_DIR) / "models";

TEST(ModelSet, CommittedFilesAreWhatTheToolWrites) {
  // A lower bound, so models can be added without touching this test, while losing some of them
  // fails it.
  ASSERT_GE(generateFiles().size(), 23u);
  for (const auto& [path, why] : tools::staleFiles(generate(), MP_CONTENT_DIR))
    ADD_FAILURE() << path << " " << why << ": run `build/tools/modelgen/modelgen content`";
}

struct SizeCase {
  const char* file;
  mp::Vec3 size;   // metres: width (X), height (Y), length (Z)
  // Applies to all three axes of the size; the lowest point and the centring have fixed limits of
  // their own.
  float tolerance;
  float minY;      // lowest point: ground level for things that stand
};

TEST(ModelSet, ModelsHaveTheSizesContentPlacesThemBy) {
  const SizeCase cases[] = {
      {"bus_body.glb", {3.3f, 2.88f, 12.2f}, 0.15f, 0.32f},    // 0.32..3.2 m; mirrors out to 3.3 m, bumpers past 12 m
      {"bus_wheel.glb", {0.3f, 1.0f, 1.0f}, 0.03f, -0.5f},      // radius 0.5 about X
      {"truck_wheel.glb", {0.36f, 1.04f, 1.04f}, 0.03f, -0.52f},
      {"passenger.glb", {0.65f, 1.8f, 0.3f}, 0.12f, 0.0f},
      {"street_lamp.glb", {0.32f, 6.01f, 1.87f}, 0.1f, 0.0f},
      {"traffic_cone.glb", {0.4f, 0.72f, 0.4f}, 0.02f, 0.0f},
      {"coin.glb", {1.0f, 1.0f, 0.14f}, 0.02f, -0.5f},
  };
  for (const auto& c : cases) {
    auto mesh = mp::GltfLoader::load((kModels / c.file).string());
    // The extent alone says nothing about where a model sits, so minY and the centre are checked
    // as well. The coin, 1 m high from -0.5, is centred on its origin, while the cone stands on
    // the ground at 0.
    mp::Vec3 size = mesh->bounds().max - mesh->bounds().min;
    EXPECT_NEAR(size.x, c.size.x, c.tolerance) << c.file << " width";
    EXPECT_NEAR(size.y, c.size.y, c.tolerance) << c.file << " height";
    EXPECT_NEAR(size.z, c.size.z, c.tolerance) << c.file << " length";
    EXPECT_NEAR(mesh->bounds().min.y, c.minY, 0.02f) << c.file << " lowest point";
    EXPECT_NEAR(mesh->bounds().center().x, 0, 0.05f) << c.file << " centred on X";
  }
}

TEST(ModelSet, BusHasItsOwnMaterialsWithGlowingLightsAndFacesForward) {
  auto bus = mp::GltfLoader::load((kModels / "bus_body.glb").string());
  ASSERT_GE(bus->submeshCount(), 6);
  // Both start false, so a material that is missing or renamed fails just like one with the wrong
  // look.
  bool head = false, glass = false;
  for (auto& m : bus->materials) {
    if (m->name == "headlight") head = glm::length(m->emission()) > 1;
    if (m->name == "glass") glass = m->smoothness > 0.8f;
  }
  EXPECT_TRUE(head) << "headlights glow";
  EXPECT_TRUE(glass) << "glass is polished";
  // Headlights lie at the front (+Z); the painted body is 2.55 m wide.
  for (int i = 0; i < bus->submeshCount(); ++i) {
    auto sub = bus->submesh(i);
    if (sub.indexCount == 0) continue;  // the slot for parts without a material
    // Starts outside any real coordinate, so the first vertex replaces all three.
    float lo = 1e9f, hi = -1e9f, minZ = 1e9f;
    // The submesh is a range of the index list and its vertices sit in a shared array, so each
    // position is reached through its index.
    for (uint32_t k = sub.firstIndex; k < sub.firstIndex + sub.indexCount; ++k) {
      mp::Vec3 p = bus->vertices()[bus->indices()[k]].position;
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
      minZ = std::min(minZ, p.z);
    }
    // Materials are matched to submeshes by position. This comes after the skip above, so no
    // material is looked up for an empty slot.
    const std::string& name = bus->materials[size_t(i)]->name;
    if (name == "headlight") {
      // minZ is the rearmost headlight vertex, so the whole lamp has to lie past 5.9 m. A bus
      // facing the other way would give a negative value.
      EXPECT_GT(minZ, 5.9f);
    }
    if (name == "paint") {
      EXPECT_NEAR(hi - lo, 2.56f, 0.02f);
    }
  }
}

TEST(ModelSet, PassengerLegsLoadAloneAboutTheirHips) {
  auto whole = mp::GltfLoader::load((kModels / "passenger.glb").string());
  std::vector<std::string> names;
  for (auto& n : whole->nodes) names.push_back(n.name);
  for (const char* part : {"Torso", "ArmL", "ArmR", "LegL", "LegR"})
    EXPECT_NE(std::find(names.begin(), names.end(), part), names.end()) << part;
  // The part after # selects one node. Its mesh comes in the node's own coordinates, which is why
  // the hip is at 0 here.
  auto leg = mp::GltfLoader::load((kModels / "passenger.glb#LegL").string());
  EXPECT_NEAR(leg->bounds().max.y, 0, 0.02f) << "the leg hangs from its hip";
  EXPECT_NEAR(leg->bounds().min.y, -0.95f, 0.02f);
  EXPECT_LT(leg->vertices().size(), whole->vertices().size());
  auto node = std::find_if(whole->nodes.begin(), whole->nodes.end(), [](auto& n) { return n.name == "LegL"; });
  EXPECT_NEAR(node->position.x, -0.1f, 1e-3f) << "left is -X";
  // The hip stands at 0.95 m and the leg reaches 0.95 m down from it, so the foot meets the ground
  // at 0.
  EXPECT_NEAR(node->position.y, 0.95f, 1e-3f);
  // An unknown part must be an error and not an empty mesh, or a misspelt name in content would go
  // unnoticed.
  EXPECT_THROW(mp::GltfLoader::load((kModels / "passenger.glb#Tail").string()), std::runtime_error);
}

}  // namespace
}  // namespace modelgen
