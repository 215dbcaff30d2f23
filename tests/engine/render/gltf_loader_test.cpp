// glTF models: embedded (base64) buffers load to the same mesh as the same bytes
// in a file next to the model, and bad buffers say which file, where and what.

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/render/gltf_loader.h"
#include "engine/render/material.h"

namespace mp::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GltfFiles : public ::testing::Test {
 protected:
  // A folder per test, as CTest runs them side by side.
  GltfFiles()
      : dir(fs::path(MP_BINARY_DIR) / "gltf_test" / ::testing::UnitTest::GetInstance()->current_test_info()->name() /
            "models") {
    fs::remove_all(dir.parent_path());
    fs::create_directories(dir);
  }
  std::string write(const std::string& name, const Json& j) {
    std::ofstream(dir / name) << j.dump();
    return (dir / name).string();
  }
  std::string errorOf(const std::string& path) {
    try {
      GltfLoader::load(path);
    } catch (std::exception& e) {
      return e.what();
    }
    return "";
  }
  // The smallest drawable model: one triangle, its three positions in buffer 0.
  static Json triangle(const std::string& uri, int byteLength = 36) {
    return Json{{"asset", {{"version", "2.0"}}},
                {"scenes", {{{"nodes", {0}}}}},
                {"nodes", {{{"mesh", 0}}}},
                {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}}}}}}},
                {"accessors", {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}}},
                {"bufferViews", {{{"buffer", 0}, {"byteLength", 36}}}},
                {"buffers", {{{"uri", uri}, {"byteLength", byteLength}}}}};
  }
  fs::path dir;
};

// Three vertices (0,0,0) (1,0,0) (0,1,0) as little-endian floats, in base64.
const std::string kTriangle64 = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";

TEST_F(GltfFiles, EmbeddedBuffersLoadAsTheSameBytesInAFileWould) {
  for (const char* model : {"truck_cab.gltf", "passenger.gltf", "coin.gltf", "bus_body.gltf"}) {
    SCOPED_TRACE(model);
    fs::path original = fs::path(MP_CONTENT_DIR) / "models" / model;
    // The reference bytes come from the parser's own data-URI decoder.
    tinygltf::TinyGLTF parser;
    tinygltf::Model ref;
    std::string err, warn;
    ASSERT_TRUE(parser.LoadASCIIFromFile(&ref, &err, &warn, original.string())) << err;
    Json j = Json::parse(slurp(original));
    ASSERT_EQ(j["buffers"].size(), ref.buffers.size());
    for (size_t i = 0; i < ref.buffers.size(); ++i) {
      std::string bin = "external_" + std::to_string(i) + ".bin";
      std::ofstream(dir / bin, std::ios::binary)
          .write(reinterpret_cast<const char*>(ref.buffers[i].data.data()), std::streamsize(ref.buffers[i].data.size()));
      j["buffers"][i]["uri"] = bin;
    }
    auto external = GltfLoader::load(write("external.gltf", j));
    auto embedded = GltfLoader::load(original.string());

    ASSERT_EQ(embedded->vertices().size(), external->vertices().size());
    for (size_t i = 0; i < embedded->vertices().size(); ++i) {
      const Vertex &a = embedded->vertices()[i], &b = external->vertices()[i];
      ASSERT_TRUE(a.position == b.position && a.normal == b.normal && a.uv == b.uv && a.color == b.color) << "vertex " << i;
    }
    EXPECT_EQ(embedded->indices(), external->indices());
    ASSERT_EQ(embedded->submeshCount(), external->submeshCount());
    for (int s = 0; s < embedded->submeshCount(); ++s) {
      EXPECT_EQ(embedded->submesh(s).firstIndex, external->submesh(s).firstIndex);
      EXPECT_EQ(embedded->submesh(s).indexCount, external->submesh(s).indexCount);
    }
    ASSERT_EQ(embedded->nodes.size(), external->nodes.size());
    for (size_t n = 0; n < embedded->nodes.size(); ++n) {
      EXPECT_EQ(embedded->nodes[n].name, external->nodes[n].name);
      EXPECT_EQ(embedded->nodes[n].parent, external->nodes[n].parent);
      EXPECT_EQ(embedded->nodes[n].position, external->nodes[n].position);
    }
    ASSERT_EQ(embedded->materials.size(), external->materials.size());
    for (size_t m = 0; m < embedded->materials.size(); ++m)
      EXPECT_EQ(embedded->materials[m]->color(), external->materials[m]->color());
    EXPECT_GT(embedded->vertices().size(), 100u) << "a real model, not an empty one";
  }
}

TEST_F(GltfFiles, TheSmallestModelLoadsWithAndWithoutPadding) {
  // 37 bytes: the triangle and one more, written with and without padding.
  for (const std::string& data : {kTriangle64, kTriangle64 + "AA==", kTriangle64 + "AA"}) {
    SCOPED_TRACE(data.substr(44));
    int length = data.size() == kTriangle64.size() ? 36 : 37;
    auto mesh = GltfLoader::load(write("tri.gltf", triangle("data:application/octet-stream;base64," + data, length)));
    ASSERT_EQ(mesh->vertices().size(), 3u);
    EXPECT_EQ(mesh->vertices()[1].position, Vec3(-1, 0, 0)) << "X is mirrored";
    EXPECT_EQ(mesh->vertices()[2].position, Vec3(0, 1, 0));
  }
  // 35 bytes: the last character group is short (two padding characters' worth).
  std::string short64 = kTriangle64.substr(0, 44) + "AAA";  // 33 + 2 = 35 bytes
  EXPECT_NE(errorOf(write("short.gltf", triangle("data:application/octet-stream;base64," + short64, 36)))
                .find("decodes to 35 bytes, but byteLength says 36"),
            std::string::npos);
}

TEST_F(GltfFiles, BadBuffersSayWhichFileWhereAndWhat) {
  const std::string head = "data:application/octet-stream;base64,";
  struct Case {
    std::string uri;
    int byteLength;
    std::string says;
  };
  const Case cases[] = {
      {head + kTriangle64.substr(0, 10) + "*" + kTriangle64.substr(11), 36,
       "bad base64 at character " + std::to_string(head.size() + 10) + " of the URI ('*')"},
      {head + kTriangle64.substr(0, 20) + " " + kTriangle64.substr(20), 36, "bad base64 at character"},
      {head + "AA=A" + kTriangle64.substr(4), 36, "bad base64 at character " + std::to_string(head.size() + 2)},
      {head + kTriangle64 + "A", 36, "bad base64"},
      {head + kTriangle64, 40, "decodes to 36 bytes, but byteLength says 40"},
      {"data:application/octet-stream," + kTriangle64, 36, "must be a base64 data URI"},
      {"../outside.bin", 36, "buffer \"../outside.bin\" must lie in the model's folder"},
      {"%2E%2E/outside.bin", 36, "must lie in the model's folder"},
      {"/etc/hostname", 36, "must lie in the model's folder"},
      {"file:///etc/hostname", 36, "must lie in the model's folder"},
  };
  // A file one folder up that a buffer must not reach.
  std::ofstream(dir.parent_path() / "outside.bin", std::ios::binary) << std::string(36, '\0');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri.substr(0, 60));
    std::string path = write("bad.gltf", triangle(c.uri, c.byteLength));
    std::string e = errorOf(path);
    EXPECT_NE(e.find(path), std::string::npos) << e;
    EXPECT_NE(e.find("/buffers/0/uri"), std::string::npos) << e;
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
  }
}

TEST_F(GltfFiles, ABufferFileInTheModelsFolderStillLoads) {
  std::string bytes(36, '\0');
  float one = 1;
  std::memcpy(&bytes[12], &one, 4);
  std::memcpy(&bytes[28], &one, 4);
  std::ofstream(dir / "tri data.bin", std::ios::binary) << bytes;
  auto mesh = GltfLoader::load(write("tri.gltf", triangle("tri%20data.bin")));
  ASSERT_EQ(mesh->vertices().size(), 3u);
  EXPECT_EQ(mesh->vertices()[2].position, Vec3(0, 1, 0));
  EXPECT_NE(errorOf(write("missing.gltf", triangle("nothere.bin"))).find("missing.gltf"), std::string::npos);
}

TEST_F(GltfFiles, DataUrisOutsideBuffersReachTheParserUnchanged) {
  // An embedded image is refused by name, as before: the lifted URI was put back.
  Json j = triangle("data:application/octet-stream;base64," + kTriangle64);
  j["images"] = {{{"uri", "data:image/png;base64,iVBORw0KGgo="}}};
  j["textures"] = {{{"source", 0}}};
  j["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
  j["meshes"][0]["primitives"][0]["material"] = 0;
  j["extras"] = {{"note", "data:text/plain;base64,aGk="}};
  std::string e = errorOf(write("image.gltf", j));
  EXPECT_NE(e.find("images must be files next to the model"), std::string::npos) << e;
}

}  // namespace
}  // namespace mp::test
