/*
 * Holds triangle geometry on the CPU and turns mesh files into it. Geometry arrives either at once
 * through set, or through setDeferred, which keeps a builder that the first read runs under
 * buildMutex_. Both paths check that indices address existing vertices, and a failed check leaves
 * the mesh empty rather than partly filled. Changes made through set, setDeferred, setSubmeshes
 * and recalculateNormals raise version_, which MeshRenderer::worldBounds compares to know when its
 * cached box is stale. Mesh::load picks between a glTF model, a generated primitive and explicit
 * JSON arrays, and reports bad content by throwing.
 */
#include "engine/render/mesh.h"

#include "engine/render/gl.h"
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "engine/core/assets.h"
#include "engine/core/input_file.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/render/gltf_loader.h"
#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"

namespace mp {

Bounds Bounds::transformed(const Mat4& m) const {
  Vec3 c = Vec3(m * Vec4(center(), 1));
  // Half sizes, not full ones. Turning a box with half sizes (1, 2, 3) by 90 degrees about Y gives
  // (3, 2, 1); at angles in between, the result grows to enclose the turned corners.
  Vec3 e = extents();
  // Extents of a transformed box: sum of the absolute axis contributions.
  Vec3 r(0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i] += std::abs(m[j][i]) * e[j];
  return {c - r, c + r};
}

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices) {
  if (!set(std::move(vertices), std::move(indices))) Log::warn("Mesh: an index addresses no vertex; the mesh is empty");
}

Mesh::~Mesh() {
  // GL object names mean something only in the context that made them, so after a context change
  // the same numbers could belong to other objects and must not be deleted.
  if (gpu.id && gpu.context && gpu.context == detail::currentContextSerial()) {
    glDeleteVertexArrays(1, &gpu.id);
    glDeleteBuffers(2, gpu.buffers);
  }
}

bool Mesh::set(std::vector<Vertex> vertices, std::vector<uint32_t> indices) {
  {
    std::lock_guard lock(buildMutex_);
    builder_ = nullptr;  // new geometry replaces any still to be built
    built_ = true;
  }
  // Checked before anything is moved in. On a bad index the old geometry is dropped too, so a
  // caller that gets false holds an empty mesh, not the previous one.
  for (uint32_t i : indices)
    if (i >= vertices.size()) {
      vertices_.clear();
      indices_.clear();
      computeBounds();
      ++version_;
      return false;
    }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  // Drops a trailing partial triangle: 7 indices become 6.
  indices_.resize(indices_.size() / 3 * 3);
  // The old runs referred to the old indices; with none set, submesh() falls back to one run over
  // the whole list.
  submeshes_.clear();
  computeBounds();
  ++version_;
  return true;
}

SubMesh Mesh::submesh(int i) const {
  if (submeshes_.empty()) return {0, uint32_t(indices_.size())};
  return submeshes_[size_t(std::clamp(i, 0, int(submeshes_.size()) - 1))];
}

bool Mesh::setSubmeshes(std::vector<SubMesh> submeshes) {
  // The ranges below are checked against the real index count, which a deferred mesh has only once
  // built.
  build();
  // The sum is taken in 64 bits, since a first index near the 32-bit limit would wrap round and
  // pass. All runs are checked before any is stored, so false leaves the old ones in place.
  for (const SubMesh& s : submeshes)
    if (uint64_t(s.firstIndex) + s.indexCount > indices_.size() || s.indexCount % 3) return false;
  submeshes_ = std::move(submeshes);
  ++version_;
  return true;
}

void Mesh::recalculateNormals() {
  build();
  for (auto& v : vertices_) v.normal = Vec3(0);
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    Vertex &a = vertices_[indices_[i]], &b = vertices_[indices_[i + 1]], &c = vertices_[indices_[i + 2]];
    // Front faces wind clockwise as seen by the viewer; in a left-handed world
    // (b-a) x (c-a) then points towards the viewer.
    Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    // The cross product is left unnormalised. Its length is twice the triangle's area, so larger
    // triangles pull a shared vertex's normal harder.
    a.normal += n;
    b.normal += n;
    c.normal += n;
  }
  for (auto& v : vertices_) {
    float l = glm::length(v.normal);
    // Vertices used by no triangle, or only by ones without area, have a zero sum; they point up
    // instead of dividing by zero.
    v.normal = l > 0 ? v.normal / l : Vec3(0, 1, 0);
  }
  ++version_;
}

void Mesh::setDeferred(std::string source, Bounds bounds, size_t vertexCount, std::vector<SubMesh> submeshes,
                       Builder builder) {
  std::lock_guard lock(buildMutex_);
  source_ = std::move(source);
  vertices_.clear();
  indices_.clear();
  bounds_ = bounds;
  submeshes_ = std::move(submeshes);
  deferredVertices_ = vertexCount;
  buildError_.clear();
  builder_ = std::move(builder);
  // Set after the other fields because build() reads this flag without the lock. A null builder
  // counts as already built, giving an empty mesh.
  built_ = !builder_;
  ++version_;
}

// Runs with buildMutex_ held by build(). The builder must not read this mesh's vertices() or
// indices(), as that would lock the same mutex again.
void Mesh::buildNow() const {
  std::vector<Vertex> v;
  std::vector<uint32_t> idx;
  try {
    builder_(v, idx);
    uint64_t covered = 0;
    // The furthest end of any run: runs of 6 indices from 0 and 12 from 6 cover 18, and the
    // builder must make exactly that many.
    for (const SubMesh& s : submeshes_) covered = std::max(covered, uint64_t(s.firstIndex) + s.indexCount);
    if (v.size() != deferredVertices_ || idx.size() != covered)
      throw std::runtime_error("made " + std::to_string(v.size()) + " vertices and " + std::to_string(idx.size()) +
                               " indices where its load found " + std::to_string(deferredVertices_) + " and " +
                               std::to_string(covered));
    for (uint32_t i : idx)
      if (i >= v.size()) throw std::runtime_error("index " + std::to_string(i) + " addresses no vertex");
    // The bounds were available before the build and may already have been used, so they are held
    // to exactly, without tolerance.
    for (const Vertex& p : v)
      if (glm::any(glm::lessThan(p.position, bounds_.min)) || glm::any(glm::greaterThan(p.position, bounds_.max)))
        throw std::runtime_error("a vertex lies outside the bounds found at load");
    vertices_ = std::move(v);
    indices_ = std::move(idx);
  } catch (std::exception& e) {
    buildError_ = e.what();
    // Names the source only when the message does not already contain it.
    if (buildError_.find(source_) == std::string::npos) buildError_ = "mesh \"" + source_ + "\": " + buildError_;
    Log::errorf("{}; drawn as nothing", buildError_);
    vertices_.clear();
    indices_.clear();
    // The runs would otherwise reach past the now empty index list.
    submeshes_.clear();
  }
  builder_ = nullptr;  // frees what the build read from
  // Set on failure too, so a broken build is not tried again on each read. It comes last, since
  // readers that see it true skip the lock.
  built_ = true;
}

void Mesh::verify() const {
  build();
  // buildNow logs a failure instead of throwing; the kept text becomes the exception here, without
  // a second build.
  if (!buildError_.empty()) throw std::runtime_error(buildError_);
}

void Mesh::computeBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from a real vertex keeps the origin out of the box of a mesh that lies far from it.
  bounds_.min = bounds_.max = vertices_[0].position;
  for (auto& v : vertices_) {
    bounds_.min = glm::min(bounds_.min, v.position);
    bounds_.max = glm::max(bounds_.max, v.position);
  }
}

namespace {

using Json = nlohmann::json;

[[noreturn]] void fail(const std::string& path, const std::string& ptr, const std::string& what) {
  throw AssetError(path, ptr, what);
}

std::vector<float> floats(const std::string& path, const Json& j, const char* key, size_t stride) {
  std::vector<float> out;
  // An absent key gives the same empty list as an empty array; callers decide whether that is
  // allowed.
  if (!j.contains(key)) return out;
  const Json& a = j[key];
  if (!a.is_array()) fail(path, std::string("/") + key, "expected a list of numbers");
  for (size_t i = 0; i < a.size(); ++i) {
    // The value is tested as a double first: 1e39 is valid JSON but does not fit a float.
    if (!a[i].is_number() || !(std::fabs(a[i].get<double>()) <= FLT_MAX))
      fail(path, "/" + std::string(key) + "/" + std::to_string(i), "expected a number within the range of a float");
    out.push_back(a[i].get<float>());
  }
  if (out.size() % stride) fail(path, std::string("/") + key, "length is not a multiple of " + std::to_string(stride));
  return out;
}

Vec3 vec3Of(const std::string& path, const Json& j, const char* key, Vec3 def) {
  if (!j.contains(key)) return def;
  auto f = floats(path, j, key, 3);
  // The stride check lets lengths 0 and 6 through, so the exact length is tested here.
  if (f.size() != 3) fail(path, std::string("/") + key, "expected [x, y, z]");
  return {f[0], f[1], f[2]};
}

std::shared_ptr<Mesh> heightFieldFrom(const std::string& path, const Json& j) {
  if (!j.contains("heightMap") || !j["heightMap"].is_string()) fail(path, "/heightMap", "expected a PNG path");
  std::shared_ptr<Texture> t;
  try {
    t = Assets::load<Texture>(j["heightMap"].get<std::string>());
  } catch (std::exception& e) {
    // Rethrown so the error names this mesh file and its key as well as the texture's own fault.
    fail(path, "/heightMap", e.what());
  }
  Vec3 size = vec3Of(path, j, "size", Vec3(100, 10, 100));
  if (j.contains("resolution") && !j["resolution"].is_number_integer()) fail(path, "/resolution", "expected an integer");
  // Read in 64 bits so that 4294967361 is refused instead of wrapping to 65.
  const int64_t res64 = j.value("resolution", int64_t(65));
  if (res64 < 2 || res64 > 1025) fail(path, "/resolution", "must lie in 2..1025");
  const int res = int(res64);
  if (res < 2 || res > 1025) fail(path, "/resolution", "must lie in 2..1025");
  std::vector<float> h(size_t(res) * size_t(res));
  // Spreads the grid over the image so that first and last samples hit the edge texels. With 65
  // samples over 257 texels, column 1 reads texel 4 and column 64 reads texel 256. Division rounds
  // down, with no blending, and only red is used. A resolution of at least 2 keeps the divisor
  // above zero.
  for (int r = 0; r < res; ++r)
    for (int c = 0; c < res; ++c)
      h[size_t(r) * size_t(res) + size_t(c)] =
          t->pixel(c * (t->width() - 1) / (res - 1), r * (t->height() - 1) / (res - 1)).r;
  return Primitives::heightField(h, res, res, size);
}

}  // namespace

std::shared_ptr<Mesh> Mesh::load(const std::string& path) {
  if (GltfLoader::handles(path)) return GltfLoader::load(path);
  std::istringstream in;
  try {
    in.str(readInputFile(path));
  } catch (const InputFileError& e) {
    throw std::runtime_error("mesh \"" + path + "\": " + e.what());
  }
  Json j = parseAssetJson(path, in);
  if (!j.is_object()) fail(path, "", "expected an object");
  if (j.contains("primitive")) {
    if (!j["primitive"].is_string()) fail(path, "/primitive", "expected a name");
    std::string name = j["primitive"].get<std::string>();
    // Handled before the name lookup because terrain needs the file's other keys.
    if (name == "terrain") return heightFieldFrom(path, j);
    PrimitiveType type = Primitives::fromName(name);
    if (type == PrimitiveType::None)
      fail(path, "/primitive", "unknown primitive \"" + name + "\" (box, plane, quad, cylinder, sphere, capsule, cone, terrain)");
    // Only the box reads "size" here; the remaining shapes come from Primitives::get by type
    // alone.
    if (type == PrimitiveType::Box) return Primitives::box(vec3Of(path, j, "size", Vec3(1)));
    return Primitives::get(type);
  }
  auto pos = floats(path, j, "positions", 3);
  auto nrm = floats(path, j, "normals", 3);
  auto uvs = floats(path, j, "uvs", 2);
  if (pos.empty()) fail(path, "/positions", "missing or empty");
  size_t n = pos.size() / 3;
  if (!nrm.empty() && nrm.size() / 3 != n) fail(path, "/normals", "needs one normal per position");
  if (!uvs.empty() && uvs.size() / 2 != n) fail(path, "/uvs", "needs one coordinate pair per position");
  std::vector<Vertex> v(n);
  for (size_t i = 0; i < n; ++i) {
    v[i].position = {pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]};
    if (!nrm.empty()) v[i].normal = {nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]};
    if (!uvs.empty()) v[i].uv = {uvs[i * 2], uvs[i * 2 + 1]};
  }
  std::vector<uint32_t> idx;
  if (j.contains("indices")) {
    const Json& a = j["indices"];
    if (!a.is_array()) fail(path, "/indices", "expected a list of integers");
    for (size_t i = 0; i < a.size(); ++i) {
      // The unsigned test refuses negatives and fractions, and the 64-bit comparison stops
      // 4294967296 from narrowing to 0.
      if (!a[i].is_number_unsigned() || a[i].get<uint64_t>() >= n)
        fail(path, "/indices/" + std::to_string(i), "expected a vertex index below " + std::to_string(n));
      idx.push_back(a[i].get<uint32_t>());
    }
    if (idx.size() % 3) fail(path, "/indices", "length is not a multiple of 3");
  } else {
    // Without indices, each three consecutive positions form one triangle, so nothing is shared
    // between triangles.
    if (n % 3) fail(path, "/positions", "without indices the vertex count must be a multiple of 3");
    for (uint32_t i = 0; i < n; ++i) idx.push_back(i);
  }
  auto m = std::make_shared<Mesh>();
  if (!m->set(std::move(v), std::move(idx))) fail(path, "/indices", "an index addresses no vertex");
  // Must follow set, as it works on the stored triangles. Normals given in the file are kept as
  // they are.
  if (nrm.empty()) m->recalculateNormals();
  return m;
}

}  // namespace mp
