// Meshes the tool writes as files: tiled ground quads, the cloud bank, and
// the lane marks and building boxes a level gathers into one mesh per material.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/levelgen/levelgen.h"

namespace levelgen {

std::string tileMesh(tools::Output& out, int nx, int nz) {
  nx = std::max(1, nx), nz = std::max(1, nz);
  std::string path = "meshes/bus/tile_" + std::to_string(nx) + "x" + std::to_string(nz) + ".json";
  if (out.files().count(path)) return path;
  ordered j;
  j["positions"] = {-0.5, 0, -0.5, 0.5, 0, -0.5, 0.5, 0, 0.5, -0.5, 0, 0.5};
  j["normals"] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  j["uvs"] = {0, 0, nx, 0, nx, nz, 0, nz};
  // Clockwise seen from above, as front faces wind in the left-handed world.
  j["indices"] = {0, 2, 1, 0, 3, 2};
  out.json(path, j);
  return path;
}

/// A bank of clouds as one mesh, 300 x 300 m about its origin and 55 to 80 m up: every level's
/// sky draws it (turned and stretched its own way), so a frame asks one renderer, not a
/// renderer per puff, and the scene loads one small mesh.
std::string cloudBank(tools::Output& out) {
  const std::string path = "meshes/bus/clouds.json";
  if (out.files().count(path)) return path;
  constexpr int kSegments = 12, kRings = 6;
  Rng rng = seeded(4242);
  ordered positions = ordered::array(), normals = ordered::array(), indices = ordered::array();
  int count = 0;
  auto puff = [&](V3 c, V3 size) {
    V3 h{size.x / 2, size.y / 2, size.z / 2};
    int first = count;
    for (int r = 0; r <= kRings; ++r) {
      double phi = M_PI * r / kRings;  // 0 at the top, as the sphere primitive
      for (int k = 0; k <= kSegments; ++k) {
        double th = 2 * M_PI * k / kSegments;
        V3 u{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
        // A decimetre is plenty 60 m up.
        for (double v : {c.x + u.x * h.x, c.y + u.y * h.y, c.z + u.z * h.z}) positions.push_back(std::round(v * 10) / 10);
        V3 n{u.x / h.x, u.y / h.y, u.z / h.z};
        double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        for (double v : {n.x / len, n.y / len, n.z / len}) normals.push_back(r3(std::round(v * 100) / 100));
        ++count;
      }
    }
    // Quads wound as the primitives' grids are.
    for (int r = 0; r < kRings; ++r)
      for (int k = 0; k < kSegments; ++k) {
        int a = first + r * (kSegments + 1) + k, w = kSegments + 1;
        for (int i : {a, a + 1, a + w + 1, a, a + w + 1, a + w}) indices.push_back(i);
      }
  };
  for (int c = 0; c < 8; ++c) {
    V3 p{rng.range(-150, 150), rng.range(55, 80), rng.range(-150, 150)};
    for (int i = 0; i < 3; ++i) {
      V3 off{i * 7.0 - 7, rng.range(-1, 2), rng.range(-3, 3)};
      V3 size{rng.range(12, 18), rng.range(4, 6), rng.range(8, 11)};
      puff({p.x + off.x, p.y + off.y, p.z + off.z}, size);
    }
  }
  ordered j;
  j["positions"] = positions;
  j["normals"] = normals;
  j["indices"] = indices;
  out.bytes(path, j.dump() + "\n");  // compact: thousands of numbers
  return path;
}

void FlatMarks::add(V2 c, V2 d, double width, double length, double y) {
  V2 r = rightOf(d);
  for (V2 k : {V2{-1, -1}, V2{1, -1}, V2{1, 1}, V2{-1, 1}}) {
    V2 q = c + r * (k.x * width / 2) + d * (k.z * length / 2);
    for (double v : {q.x, y, q.z}) positions.push_back(r3(v));
  }
  // Clockwise seen from above, as the tiled ground's quads.
  for (int i : {0, 2, 1, 0, 3, 2}) indices.push_back(count + i);
  count += 4;
}
std::string FlatMarks::write(tools::Output& out, const std::string& path) const {
  ordered j;
  j["positions"] = positions;
  j["indices"] = indices;
  out.bytes(path, j.dump() + "\n");
  return path;
}

void BoxMesh::add(V3 c, V3 size) {
  V3 h{size.x / 2, size.y / 2, size.z / 2};
  const V3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  auto cross = [](V3 a, V3 b) { return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
  for (const V3& n : axes) {
    V3 u = std::abs(n.y) > 0.5 ? V3{1, 0, 0} : V3{0, 1, 0};
    V3 t = cross(u, n);
    double uMax = 1, vMax = 1;
    if (facade && std::abs(n.y) < 0.5) {
      double across = std::abs(t.x) * size.x + std::abs(t.z) * size.z;
      uMax = std::max(1.0, std::round(across / kBayWidth)) / kFacadeBays;
      vMax = std::max(1.0, std::round(size.y / kFloorHeight)) / kFacadeFloors;
    }
    const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};  // (t, u) signs, uv (0,0) (1,0) (1,1) (0,1)
    for (auto& k : corner) {
      V3 q{(n.x + k[0] * t.x + k[1] * u.x) * h.x, (n.y + k[0] * t.y + k[1] * u.y) * h.y, (n.z + k[0] * t.z + k[1] * u.z) * h.z};
      for (double v : {c.x + q.x, c.y + q.y, c.z + q.z}) positions.push_back(std::round(v * 100) / 100);
      auto num = [](double v) { return v == std::floor(v) ? ordered(int(v)) : ordered(v); };  // 1, not 1.0
      uvs.push_back(k[0] > 0 ? num(uMax) : ordered(0));
      uvs.push_back(k[1] > 0 ? num(vMax) : ordered(0));
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(count + i);
    count += 4;
  }
}
std::string BoxMesh::write(tools::Output& out, const std::string& path) const {
  ordered j;
  j["positions"] = positions;
  j["uvs"] = uvs;
  j["indices"] = indices;
  out.bytes(path, j.dump() + "\n");
  return path;
}

}  // namespace levelgen
