// glTF models: a binary model, its JSON with the buffer embedded (base64) and
// with the buffer in a file next to it load to the same mesh, and bad buffers
// say which file, where and what.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/render/gltf_loader.h"
#include "engine/render/material.h"

namespace mp::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Binary mode returns the bytes exactly as stored, which matters because readGlb indexes into the
// result by offset. A file that can't be opened gives an empty string, and readGlb's first size
// check then fails.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives each test its own directory, with the models one level further down in `dir`. The extra
// level leaves room for a file that is outside the models' folder yet still inside the test's own
// directory, as BadBuffersSayWhichFileWhereAndWhat needs.
class GltfFiles : public ::testing::Test {
 protected:
  // A folder per test, as CTest runs them side by side.
  GltfFiles()
      : dir(fs::path(MP_BINARY_DIR) / "gltf_test" / ::testing::UnitTest::GetInstance()->current_test_info()->name() /
            "models") {
    // Clears the parent and not just `dir`, so files that an earlier run left beside the models
    // folder go as well.
    fs::remove_all(dir.parent_path());
    fs::create_directories(dir);
  }
  std::string write(const std::string& name, const Json& j) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller hands the returned path to the loader. Writing the same name again replaces the
    // earlier file.
    std::ofstream(dir / name) << j.dump();
    return (dir / name).string();
  }
  // Turns a load into its error text. A load that succeeds gives an empty string, so a caller
  // searching for a phrase fails its expectation without a separate check that something was
  // thrown.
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
    // The accessor takes 3 elements of 3 floats, 36 bytes, which is exactly the view's length.
    // `byteLength` changes only what the buffer claims about itself; the view stays at 36, so a
    // test can make the claim disagree with the data.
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

// RFC 4648 with padding, for writing a model's buffer into a data URI.
std::string base64(const std::string& in) {
  const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    // Going through uint8_t keeps bytes of 0x80 and above from being sign-extended where char is
    // signed; that would set bits belonging to the other characters.
    uint32_t acc = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) acc |= uint32_t(uint8_t(in[i + 1])) << 8;
    if (i + 2 < in.size()) acc |= uint32_t(uint8_t(in[i + 2]));
    out += abc[acc >> 18 & 63];
    out += abc[acc >> 12 & 63];
    // A short last group is filled up with '='. The single byte 0xFF gives acc = 0xFF0000, whose
    // first two 6-bit values are 63 and 48, so the output is "/w==".
    out += i + 1 < in.size() ? abc[acc >> 6 & 63] : '=';
    out += i + 2 < in.size() ? abc[acc & 63] : '=';
  }
  return out;
}

// A .glb: a 12-byte header, then the JSON chunk and the buffer's chunk, each
// with its length and type first.
void readGlb(const fs::path& path, Json& json, std::string& bin) {
  std::string glb = slurp(path);
  // 28 bytes are the file header (12) and two chunk headers (8 each). The ASSERT macros only
  // return from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_GT(glb.size(), 28u);
  uint32_t jsonLength = 0, binLength = 0;
  std::memcpy(&jsonLength, &glb[12], 4);
  // The buffer chunk's header must lie inside the file before its length is copied from offset 20
  // + jsonLength.
  ASSERT_LT(20 + jsonLength + 8, glb.size());
  std::memcpy(&binLength, &glb[20 + jsonLength], 4);
  // Equality means exactly these two chunks and nothing after them, so the substr below can take
  // everything to the end as the buffer.
  ASSERT_EQ(28 + jsonLength + binLength, glb.size());
  json = Json::parse(glb.substr(20, jsonLength));
  bin = glb.substr(28 + jsonLength);
  ASSERT_EQ(json["buffers"].size(), 1u);
  // Without the trim, the base64 made from these bytes could decode to more than byteLength, and
  // the loader refuses a data URI whose decoded size differs.
  bin.resize(json["buffers"][0]["byteLength"].get<size_t>());  // the chunk is padded to 4 bytes
}

// Compares exactly, with no tolerance, since both meshes should come from the same source bytes.
// The size checks are ASSERTs because the memcmp and the loops index both meshes by the size of
// `a`.
void expectSameMesh(const Mesh& a, const Mesh& b) {
  EXPECT_EQ(a.bounds().min, b.bounds().min);
  EXPECT_EQ(a.bounds().max, b.bounds().max);
  ASSERT_EQ(a.vertices().size(), b.vertices().size());
  // Compares the raw bytes of every vertex, so this is stricter than comparing floats: 0.0 and
  // -0.0 count as different.
  EXPECT_EQ(std::memcmp(a.vertices().data(), b.vertices().data(), a.vertices().size() * sizeof(Vertex)), 0);
  EXPECT_EQ(a.indices(), b.indices());
  ASSERT_EQ(a.submeshCount(), b.submeshCount());
  for (int s = 0; s < a.submeshCount(); ++s) {
    EXPECT_EQ(a.submesh(s).firstIndex, b.submesh(s).firstIndex);
    EXPECT_EQ(a.submesh(s).indexCount, b.submesh(s).indexCount);
  }
  ASSERT_EQ(a.nodes.size(), b.nodes.size());
  for (size_t n = 0; n < a.nodes.size(); ++n) {
    EXPECT_EQ(a.nodes[n].name, b.nodes[n].name);
    EXPECT_EQ(a.nodes[n].parent, b.nodes[n].parent);
    EXPECT_EQ(a.nodes[n].position, b.nodes[n].position);
  }
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (size_t m = 0; m < a.materials.size(); ++m) EXPECT_EQ(a.materials[m]->color(), b.materials[m]->color());
}

TEST_F(GltfFiles, ABinaryModelLoadsAsItsJsonWithEmbeddedOrExternalBuffersWould) {
  for (const char* model : {"truck_cab.glb", "passenger.glb", "coin.glb", "bus_body.glb"}) {
    SCOPED_TRACE(model);
    Json j;
    std::string bin;
    ASSERT_NO_FATAL_FAILURE(readGlb(fs::path(MP_CONTENT_DIR) / "models" / model, j, bin));
    std::ofstream(dir / "external.bin", std::ios::binary) << bin;
    // The JSON from a .glb is reused with only the buffer's location changed. Each variant is
    // written and loaded before the next line changes `uri` again, so the two files differ in
    // nothing else.
    j["buffers"][0]["uri"] = "external.bin";
    auto external = GltfLoader::load(write("external.gltf", j));
    j["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64(bin);
    auto embedded = GltfLoader::load(write("embedded.gltf", j));
    auto binary = GltfLoader::load((fs::path(MP_CONTENT_DIR) / "models" / model).string());
    {
      SCOPED_TRACE("external buffer");
      expectSameMesh(*binary, *external);
    }
    {
      SCOPED_TRACE("embedded buffer");
      expectSameMesh(*binary, *embedded);
    }
    // Two empty meshes would also compare equal, so this keeps the comparisons above from passing
    // on nothing.
    EXPECT_GT(binary->vertices().size(), 100u) << "a real model, not an empty one";
  }
}

TEST_F(GltfFiles, ContentModelsKnowTheirBoundsAtLoadAndBuildTheirGeometryOnFirstUse) {
  int models = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(MP_CONTENT_DIR) / "models")) {
    if (entry.path().extension() != ".glb") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++models;
    auto mesh = GltfLoader::load(entry.path().string());
    // Must come before the first call to vertices(), because asking for the geometry is what
    // builds it.
    EXPECT_FALSE(mesh->built()) << "a load that draws nothing builds nothing";
    // A copy taken before the build, so the comparison below is with what the load alone worked
    // out.
    const Bounds atLoad = mesh->bounds();
    uint32_t covered = 0;
    // Finds where the furthest submesh run ends. Runs of {0, 30} and {30, 12} give 42, and the
    // index list built later must have exactly that many entries.
    for (int s = 0; s < mesh->submeshCount(); ++s) covered = std::max(covered, mesh->submesh(s).firstIndex + mesh->submesh(s).indexCount);
    ASSERT_FALSE(mesh->vertices().empty());
    EXPECT_TRUE(mesh->built());
    EXPECT_EQ(mesh->indices().size(), covered);
    // Starts from the first vertex and not from zero; a zero start would pull the origin into the
    // box of a model that doesn't contain it.
    Bounds built{mesh->vertices()[0].position, mesh->vertices()[0].position};
    for (const Vertex& v : mesh->vertices()) built = {glm::min(built.min, v.position), glm::max(built.max, v.position)};
    EXPECT_EQ(atLoad.min, built.min);
    EXPECT_EQ(atLoad.max, built.max);
    EXPECT_NO_THROW(mesh->verify());
  }
  // The loop checks nothing if the folder holds no .glb files, so a minimum count guards against a
  // pass with no models looked at.
  EXPECT_GE(models, 20);
}

TEST_F(GltfFiles, PartsSplitByMaterialGetTheVerticesTheirOwnAccessorsWould) {
  // The cab's primitives share one set of attribute accessors; give each
  // primitive after the first its own copies, read from the same bytes.
  Json j;
  std::string bin;
  ASSERT_NO_FATAL_FAILURE(readGlb(fs::path(MP_CONTENT_DIR) / "models" / "truck_cab.glb", j, bin));
  std::ofstream(dir / "cab.bin", std::ios::binary) << bin;
  j["buffers"][0]["uri"] = "cab.bin";
  auto shared = GltfLoader::load(write("shared.gltf", j));
  auto& prims = j["meshes"][0]["primitives"];
  ASSERT_GT(prims.size(), 2u);
  // Starts at 1 so that the first primitive keeps the original accessors. The others then have
  // different accessor numbers but describe the same bytes, which means a loader that shares
  // vertices by accessor number has to give the same result as one that reads each part
  // separately.
  for (size_t p = 1; p < prims.size(); ++p)
    for (auto& [name, accessor] : prims[p]["attributes"].items()) {
      // The copy goes to the end of the list, so its number is the new size minus one: with 6
      // accessors before, the first copy is number 6.
      j["accessors"].push_back(j["accessors"][accessor.get<size_t>()]);
      accessor = j["accessors"].size() - 1;
    }
  auto own = GltfLoader::load(write("own.gltf", j));
  expectSameMesh(*shared, *own);
}

TEST_F(GltfFiles, DamagedGeometryIsAnErrorAtLoadNamingTheFileAndThePlace) {
  // The triangle with normals and indices, in a buffer file next to it.
  std::string bytes(36 + 36 + 12, '\0');
  // Takes a byte offset, not a float index. Everything not written stays zero from the string's
  // initial fill.
  auto put = [&](size_t at, float v) { std::memcpy(&bytes[at], &v, 4); };
  // Positions take 12 bytes each: 12 is x of vertex 1 and 28 is y of vertex 2. Normals start at
  // 36, so their z values are at 44, 56 and 68.
  put(12, 1), put(28, 1), put(44, 1), put(56, 1), put(68, 1);  // positions, then normals all +Z
  uint32_t idx[3] = {0, 1, 2};
  std::memcpy(&bytes[72], idx, 12);
  std::ofstream(dir / "tri.bin", std::ios::binary) << bytes;
  // Returns a fresh document on each call, so the damage of one case can't carry over into the
  // next.
  auto good = [] {
    return Json{{"asset", {{"version", "2.0"}}},
                {"scenes", {{{"nodes", {0}}}}},
                {"nodes", {{{"mesh", 0}}}},
                {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}}}}}}},
                {"accessors",
                 {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
                  {{"bufferView", 0}, {"byteOffset", 36}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
                  {{"bufferView", 1}, {"componentType", 5125}, {"count", 3}, {"type", "SCALAR"}}}},
                {"bufferViews", {{{"buffer", 0}, {"byteLength", 72}}, {{"buffer", 0}, {"byteOffset", 72}, {"byteLength", 12}}}},
                {"buffers", {{{"uri", "tri.bin"}, {"byteLength", 84}}}}};
  };
  // Loads the undamaged model first; otherwise a mistake in the fixture could be taken for the
  // error that a case expects.
  auto mesh = GltfLoader::load(write("good.gltf", good()));
  EXPECT_EQ(mesh->indices().size(), 3u) << "the fixture itself loads";

  struct Case {
    const char* what;
    std::function<void(Json&)> damage;
    std::string at, says;
  };
  // Each case breaks one thing in the good model. The huge values are chosen so that 64-bit
  // arithmetic wraps to something that looks valid: a view length of 2^64 - 8 added to its offset
  // 72 gives 64, which is below the buffer's 84 bytes, and 2^62 + 1 indices of 4 bytes give 4.
  const Case cases[] = {
      {"an index past the vertices",
       [](Json& j) {
         // Both counts drop to 2 together. Lowering only one would trip the check for attributes
         // of different length before the index could be the problem.
         j["accessors"][0]["count"] = 2;
         j["accessors"][1]["count"] = 2;
       },
       "/accessors/2", "index 2 addresses no vertex"},
      {"fewer normals than positions", [](Json& j) { j["accessors"][1]["count"] = 2; },
       "/meshes/0/primitives/0/attributes", "attributes differ in length"},
      {"positions past the buffer", [](Json& j) { j["accessors"][0]["byteOffset"] = 40; }, "/accessors/0/count",
       "3 elements of 12 bytes, 12 apart, do not fit in the 32 bytes"},
      // Sizes and offsets whose sums and products wrap 64 bits passed the old check.
      {"a count whose size wraps to 12 bytes",
       [](Json& j) {
         // With a stride of 16, the last element starts at 2^60 * 16 = 2^64, which wraps to 0.
         // Adding the element's own 12 bytes leaves 12, which would seem to fit.
         j["accessors"][0]["count"] = (uint64_t(1) << 60) + 1;
         j["bufferViews"][0]["byteStride"] = 16;
       },
       "/accessors/0/count", "do not fit"},
      {"an accessor offset near 2^64", [](Json& j) { j["accessors"][0]["byteOffset"] = UINT64_MAX - 7; },
       "/accessors/0/byteOffset", "past the end of its buffer view"},
      {"a view offset near 2^64", [](Json& j) { j["bufferViews"][1]["byteOffset"] = UINT64_MAX - 7; },
       "/bufferViews/1/byteOffset", "past the end of its buffer (84 bytes)"},
      {"a view length that wraps past its offset", [](Json& j) { j["bufferViews"][1]["byteLength"] = UINT64_MAX - 7; },
       "/bufferViews/1/byteLength", "reach past the end of its buffer"},
      {"an index count whose size wraps", [](Json& j) { j["accessors"][2]["count"] = (uint64_t(1) << 62) + 1; },
       "/accessors/2/count", "do not fit"},
      {"a view with no buffer", [](Json& j) { j["bufferViews"][1]["buffer"] = 5; }, "/bufferViews/1/buffer",
       "no such buffer"},
      {"an attribute with no accessor", [](Json& j) { j["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"] = 9; },
       "/accessors/9", "no such accessor"},
      {"positions as integers", [](Json& j) { j["accessors"][0]["componentType"] = 5125; },
       "/accessors/0/componentType", "expected floats or normalised unsigned bytes or shorts"},
      {"no positions", [](Json& j) { j["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); },
       "/meshes/0/primitives/0/attributes", "POSITION is missing"},
      {"indices as floats", [](Json& j) { j["accessors"][2]["componentType"] = 5126; }, "/accessors/2",
       "indices must be unsigned scalars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json j = good();
    c.damage(j);
    std::string path = write("damaged.gltf", j);
    // Only the load runs here and no geometry is asked for, so the damage has to be found at load
    // and not at the first use.
    std::string e = errorOf(path);
    EXPECT_NE(e.find(path), std::string::npos) << e;
    // The quotes make the place match in full: "/accessors/0" in quotes doesn't match a message
    // that names "/accessors/0/count".
    EXPECT_NE(e.find("\"" + c.at + "\""), std::string::npos) << e;
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
  }
}

TEST_F(GltfFiles, NodeChainsDeeperThanTheLimitAreRefusedWithoutRecursion) {
  // A chain of nodes, each the only child of the one before; the last draws the triangle.
  auto chain = [](int length) {
    Json j = triangle("data:application/octet-stream;base64," + kTriangle64);
    j["nodes"] = Json::array();
    // chain(2) gives node 0 with children [1] and node 1 with the mesh. Only the last node draws,
    // so the walk has to go all the way down to find any geometry.
    for (int i = 0; i < length; ++i) j["nodes"].push_back(i + 1 < length ? Json{{"children", {i + 1}}} : Json{{"mesh", 0}});
    return j;
  };
  auto mesh = GltfLoader::load(write("deepest.gltf", chain(64)));
  EXPECT_EQ(mesh->nodes.size(), 64u) << "64 nodes deep is allowed";
  // The nodes come out parent first, so the last one is number 63 and its parent is 62.
  EXPECT_EQ(mesh->nodes.back().parent, 62);
  for (int length : {65, 100000}) {  // a recursive walk took the stack at 100000
    SCOPED_TRACE(length);
    std::string e = errorOf(write("deep.gltf", chain(length)));
    // Both lengths give the same message, because the walk stops at node 63, whose child would be
    // on the 65th level, however many nodes follow.
    EXPECT_NE(e.find("deep.gltf\" at \"/nodes/63/children\": nodes nest deeper than 64"), std::string::npos) << e;
  }
  Json cycle = chain(2);
  // Points the second node back at the first. The walk goes 0, 1, 0 and must stop on the repeat,
  // with only two nodes and so far below the depth limit.
  cycle["nodes"][1]["children"] = {0};
  cycle["scenes"][0]["nodes"] = {0};
  std::string e = errorOf(write("cycle.gltf", cycle));
  EXPECT_NE(e.find("\"/nodes/0\": the node is reached twice"), std::string::npos) << e;
}

// The .glb container around the one-triangle model; `binLength` is what the
// BIN chunk's header says, `total` what the file's header says (0: the truth).
std::string glbOf(const std::string& bin, uint32_t binLength, uint32_t total = 0, uint32_t version = 2) {
  // The buffer has no `uri`, which in a .glb means that its bytes are in the BIN chunk.
  Json j = {{"asset", {{"version", "2.0"}}},
            {"scenes", {{{"nodes", {0}}}}},
            {"nodes", {{{"mesh", 0}}}},
            {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}}}}}}},
            {"accessors", {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}}},
            {"bufferViews", {{{"buffer", 0}, {"byteLength", 36}}}},
            {"buffers", {{{"byteLength", 36}}}}};
  std::string json = j.dump();
  // Chunks are aligned to 4 bytes, and the JSON chunk is padded with spaces, which leave it valid
  // JSON. A text of 301 bytes becomes 304, and the length written below includes the padding.
  json.resize((json.size() + 3) / 4 * 4, ' ');
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The explicit length 4 keeps the zero byte in the chunk type; built from the literal alone, the
  // string would end after "BIN".
  std::string body = u32(uint32_t(json.size())) + "JSON" + json + u32(binLength) + std::string("BIN\0", 4) + bin;
  return "glTF" + u32(version) + u32(total ? total : uint32_t(12 + body.size())) + body;
}

TEST_F(GltfFiles, ABinaryContainerThatLiesAboutItsChunksIsRefusedBeforeTheParserReadsPastIt) {
  std::string bin(36, '\0');
  float one = 1;
  // Offset 12 is x of vertex 1 and 28 is y of vertex 2, the same triangle that kTriangle64 holds.
  std::memcpy(&bin[12], &one, 4);
  std::memcpy(&bin[28], &one, 4);
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  EXPECT_EQ(GltfLoader::load(put("good.glb", glbOf(bin, 36)))->vertices().size(), 3u) << "the fixture itself loads";
  const std::string good = glbOf(bin, 36);
  struct Case {
    const char* what;
    std::string bytes, says;
  };
  // Each case is wrong in a length, the version or the header. The JSON case overwrites bytes 12
  // to 15, the JSON chunk's length, with 0x7FFFFFFF in little-endian order. The cut-off case loses
  // the 36 buffer bytes and the 4-byte chunk type, so the file is shorter than its header claims
  // and that is what gets reported.
  const Case cases[] = {
      // The parser's own check leaves out the chunk's 8-byte header and reads 8 bytes past the file.
      {"a BIN chunk 8 bytes longer than the file", glbOf(bin, 44), "the BIN chunk of 44 bytes runs past the end of the file"},
      {"a BIN chunk of 4 GB", glbOf(bin, UINT32_MAX - 3), "runs past the end of the file"},
      {"a header longer than the file", glbOf(bin, 36, 4096), "the header says 4096 bytes, but the file has"},
      {"a JSON chunk longer than the file", good.substr(0, 12) + "\xff\xff\xff\x7f" + good.substr(16),
       "the JSON chunk of 2147483647 bytes runs past the end"},
      {"a cut-off chunk header", good.substr(0, good.size() - 40), "the header says"},
      {"version 1", glbOf(bin, 36, 0, 1), "binary glTF version 1; only version 2 is read"},
      {"no header", "glTF", "not a binary glTF file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = put("bad.glb", c.bytes);
    std::string e = errorOf(path);
    EXPECT_NE(e.find("mesh \"" + path + "\": "), std::string::npos) << e;
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
  }
  // Opening a FIFO for reading blocks until someone writes to it, and nobody does here. The loader
  // must therefore look at the file's type before it opens the file, or this test would hang.
  ASSERT_EQ(mkfifo((dir / "fifo.glb").c_str(), 0600), 0);
  std::string e = errorOf((dir / "fifo.glb").string());
  EXPECT_NE(e.find("is a FIFO, not a regular file"), std::string::npos) << e << " (and the load did not hang)";
}

TEST(DeferredMesh, ABuildThatFailsIsLoggedAndLeavesNothingToDraw) {
  const Bounds box{Vec3(-1), Vec3(1)};
  struct Case {
    const char* what;
    Mesh::Builder build;
    std::string says;
  };
  const Case cases[] = {
      {"the builder throws", [](auto&, auto&) { throw std::runtime_error("mesh \"models/x.glb\": torn buffer"); },
       "torn buffer"},
      {"too few vertices", [](auto& v, auto& i) { v.resize(2), i = {0, 1, 1}; }, "made 2 vertices and 3 indices"},
      {"an index past the vertices", [](auto& v, auto& i) { v.resize(3), i = {0, 1, 5}; }, "index 5 addresses no vertex"},
      {"a vertex outside the bounds",
       [](auto& v, auto& i) {
         v.resize(3), i = {0, 1, 2};
         // y = 3 lies above the box's maximum of 1. The counts and indices are valid, so only the
         // bounds check can object.
         v[2].position = Vec3(0, 3, 0);
       },
       "outside the bounds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh m;
    // Promises 3 vertices and one run of 3 indices starting at 0. The builder is only stored here;
    // its result is checked against these promises when the geometry is first asked for.
    m.setDeferred("models/x.glb", box, 3, {{0, 3}}, c.build);
    EXPECT_FALSE(m.built());
    ::testing::internal::CaptureStderr();
    // This call triggers the build, so the capture has to begin before it. The failure goes to the
    // log and not to the caller, who gets an empty list.
    EXPECT_TRUE(m.vertices().empty());
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("error"), std::string::npos) << log;
    EXPECT_NE(log.find("models/x.glb"), std::string::npos) << log;
    EXPECT_NE(log.find(c.says), std::string::npos) << log;
    EXPECT_TRUE(m.indices().empty());
    EXPECT_EQ(m.submeshCount(), 1);
    EXPECT_EQ(m.submesh(0).indexCount, 0u) << "no run reaches into the missing indices";
    EXPECT_EQ(m.bounds().max, box.max) << "placement and visibility keep the load's bounds";
    try {
      // Unlike the accessors, verify() throws, and with the same reason that was logged.
      // ADD_FAILURE is reached only if it returns normally.
      m.verify();
      ADD_FAILURE() << "the content check passes a mesh that cannot be built";
    } catch (std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("models/x.glb"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // Geometry set before the first use replaces what was still to be built.
  Mesh m;
  m.setDeferred("models/x.glb", box, 3, {{0, 3}}, [](auto&, auto&) { throw std::runtime_error("never run"); });
  // The pending builder throws if it runs, so valid indices and a quiet verify() afterwards show
  // that set() discarded it.
  ASSERT_TRUE(m.set(std::vector<Vertex>(3), {0, 1, 2}));
  EXPECT_EQ(m.indices().size(), 3u);
  EXPECT_NO_THROW(m.verify());
  // And a mesh once built can be deferred again.
  m.setDeferred("models/x.glb", box, 4, {{0, 6}}, [](auto& v, auto& i) { v.resize(4), i = {0, 1, 2, 2, 1, 3}; });
  EXPECT_FALSE(m.built());
  // Asking for the indices runs the new builder; six of them, where the geometry set before had
  // three, show that the old data is gone.
  EXPECT_EQ(m.indices().size(), 6u);
  EXPECT_EQ(m.vertices().size(), 4u);
}

TEST_F(GltfFiles, TheSmallestModelLoadsWithAndWithoutPadding) {
  // 37 bytes: the triangle and one more, written with and without padding.
  for (const std::string& data : {kTriangle64, kTriangle64 + "AA==", kTriangle64 + "AA"}) {
    SCOPED_TRACE(data.substr(44));
    // The tail "AA" carries one more zero byte with or without its "==", so byteLength must say
    // 37. The view still covers 36, and the spare byte is allowed.
    int length = data.size() == kTriangle64.size() ? 36 : 37;
    auto mesh = GltfLoader::load(write("tri.gltf", triangle("data:application/octet-stream;base64," + data, length)));
    ASSERT_EQ(mesh->vertices().size(), 3u);
    EXPECT_EQ(mesh->vertices()[1].position, Vec3(-1, 0, 0)) << "X is mirrored";
    EXPECT_EQ(mesh->vertices()[2].position, Vec3(0, 1, 0));
  }
  // 35 bytes: the last character group is short (two padding characters' worth).
  std::string short64 = kTriangle64.substr(0, 44) + "AAA";  // 33 + 2 = 35 bytes
  // "AAA" holds 18 bits, which is two whole bytes, so the data ends one byte before the 36 that
  // the model claims.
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
  // Positions count from the start of the whole URI, so the '*' at data index 10 is reported at
  // head.size() + 10. A space isn't skipped, a '=' inside a group is an error, and a lone extra
  // character is too few bits for a byte. "%2E%2E" is ".." once decoded, so the folder check has
  // to hold for the decoded name. The outside.bin written below exists and has the right size, so
  // its refusal can't come from a missing file.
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
  // The URI has %20 where the file name has a space, so the name must be percent-decoded before
  // the file is looked up.
  auto mesh = GltfLoader::load(write("tri.gltf", triangle("tri%20data.bin")));
  ASSERT_EQ(mesh->vertices().size(), 3u);
  EXPECT_EQ(mesh->vertices()[2].position, Vec3(0, 1, 0));
  EXPECT_NE(errorOf(write("missing.gltf", triangle("nothere.bin"))).find("missing.gltf"), std::string::npos);
  // The type check has to cover buffer files as well as the model itself, since reading a FIFO
  // without a writer would block here too.
  ASSERT_EQ(mkfifo((dir / "pipe.bin").c_str(), 0600), 0);
  std::string e = errorOf(write("pipe.gltf", triangle("pipe.bin")));
  EXPECT_NE(e.find("pipe.bin\" is a FIFO, not a regular file"), std::string::npos) << e << " (and the load did not hang)";
}

TEST_F(GltfFiles, DataUrisOutsideBuffersReachTheParserUnchanged) {
  // An embedded image is refused by name, as before: the lifted URI was put back.
  Json j = triangle("data:application/octet-stream;base64," + kTriangle64);
  // The image, texture, material and primitive are linked by index 0 at each step, so loading the
  // triangle's material leads to this data URI. The error must concern the image, not the buffer's
  // own data URI, which is valid.
  j["images"] = {{{"uri", "data:image/png;base64,iVBORw0KGgo="}}};
  j["textures"] = {{{"source", 0}}};
  j["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
  j["meshes"][0]["primitives"][0]["material"] = 0;
  // A data URI in free-form `extras` that nothing refers to; it must not cause an error of its own
  // ahead of the one about the image.
  j["extras"] = {{"note", "data:text/plain;base64,aGk="}};
  std::string e = errorOf(write("image.gltf", j));
  EXPECT_NE(e.find("images must be files next to the model"), std::string::npos) << e;
}

}  // namespace
}  // namespace mp::test
