/*
 * Builds meshes from vertex and index lists, either fresh to the sizes asked for or from a cache
 * with one default mesh per kind. Generators place vertices with outward normals and join them
 * without regard to winding; a shared last step then turns each triangle to agree with its
 * normals. Vertices are repeated where a texture wraps round or a hard edge needs two normals. A
 * kind's numeric value indexes both the cache and the name table, so a new kind must extend both.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/log.h"

namespace mp {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Builder {
  std::vector<Vertex> v;
  std::vector<uint32_t> i;
  uint32_t add(Vec3 p, Vec3 n, Vec2 uv) {
    v.push_back({p, n, uv});
    return uint32_t(v.size() - 1);
  }
  void tri(uint32_t a, uint32_t b, uint32_t c) { i.insert(i.end(), {a, b, c}); }
  // Corners must run round the perimeter; the two triangles share the diagonal from a to c.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    tri(a, b, c);
    tri(a, c, d);
  }
  /// Quads joining a grid of vertices laid out row after row, `width` to a row.
  void grid(int quadRows, int quadColumns, uint32_t width) {
    // Indices count from 0, so the grid's vertices must be the first in the builder. With 11 to a
    // row, row 1 column 2 joins 13, 14, 25 and 24.
    for (int r = 0; r < quadRows; ++r)
      for (int c = 0; c < quadColumns; ++c) {
        uint32_t a = uint32_t(r) * width + uint32_t(c);
        quad(a, a + 1, a + width + 1, a + width);
      }
  }
  // Front faces wind clockwise seen from outside; generators only give outward
  // normals, and this orders every triangle to match them.
  std::shared_ptr<Mesh> finish() {
    for (size_t k = 0; k + 2 < i.size(); k += 3) {
      const Vertex &a = v[i[k]], &b = v[i[k + 1]], &c = v[i[k + 2]];
      Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
      // Only the sign matters, so the normals are summed unscaled. Corners (0,0,0), (1,0,0),
      // (0,0,1) with normals up give a cross product of (0,-1,0) and a dot of -3, so two corners
      // swap. A zero-area triangle gives 0 and stays as it is.
      if (glm::dot(face, a.normal + b.normal + c.normal) < 0) std::swap(i[k + 1], i[k + 2]);
    }
    return std::make_shared<Mesh>(std::move(v), std::move(i));
  }
};

// A latitude-longitude sphere whose upper and lower halves are pushed apart by
// `stretch` (0 gives a sphere, > 0 a capsule).
std::shared_ptr<Mesh> roundBody(float radius, float stretch, int segments, int rings) {
  Builder b;
  segments = std::clamp(segments, 3, 256);
  rings = std::clamp(rings, 2, 256);
  if (rings % 2) ++rings;  // an equator row, so a capsule splits cleanly
  for (int r = 0; r <= rings; ++r) {
    float phi = kPi * float(r) / float(rings);  // 0 at the top
    float y = std::cos(phi), ring = std::sin(phi);
    // With 16 rings, rows 0 to 7 rise by stretch and rows 9 to 16 sink by it.
    float offset = r < rings / 2 ? stretch : (r > rings / 2 ? -stretch : 0.0f);
    // One vertex more than there are segments: the last repeats the first position with u = 1, so
    // the texture does not run backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
      float th = 2 * kPi * float(s) / float(segments);
      Vec3 n(ring * std::cos(th), y, ring * std::sin(th));
      b.add(n * radius + Vec3(0, offset, 0), n, {float(s) / float(segments), 1 - float(r) / float(rings)});
    }
    if (r == rings / 2 && stretch > 0) {  // the straight section: a second equator row
      for (int s = 0; s <= segments; ++s) {
        float th = 2 * kPi * float(s) / float(segments);
        Vec3 n(std::cos(th), 0, std::sin(th));
        b.v[b.v.size() - size_t(segments + 1) + size_t(s)].position = n * radius + Vec3(0, stretch, 0);
        b.add(n * radius - Vec3(0, stretch, 0), n, {float(s) / float(segments), 0.5f});
      }
    }
  }
  // A stretched body has one more row of vertices, hence one more row of quads: 17 for 16 rings.
  int rows = rings + (stretch > 0 ? 1 : 0);
  b.grid(rows, segments, uint32_t(segments + 1));
  return b.finish();
}

// Adds its own centre and rim instead of reusing the side's vertices, so the flat normal gives a
// sharp edge. The first rim point only starts the fan; each later one closes a triangle with the
// point before it.
void disc(Builder& b, float radius, float y, Vec3 normal, int segments) {
  uint32_t c = b.add({0, y, 0}, normal, {0.5f, 0.5f});
  for (int s = 0; s <= segments; ++s) {
    float th = 2 * kPi * float(s) / float(segments);
    b.add({radius * std::cos(th), y, radius * std::sin(th)}, normal, {0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
    if (s) b.tri(c, uint32_t(b.v.size() - 2), uint32_t(b.v.size() - 1));
  }
}

}  // namespace

std::shared_ptr<Mesh> Primitives::get(PrimitiveType type) {
  static std::array<std::shared_ptr<Mesh>, 8> cache;
  // A reference into the cache, so the assignments below fill it. Callers share the mesh: a change
  // made through one shows for all.
  auto& m = cache[size_t(type)];
  if (m || type == PrimitiveType::None) return m;
  switch (type) {
    case PrimitiveType::Box: m = box(); break;
    case PrimitiveType::Plane: m = plane(); break;
    case PrimitiveType::Quad: m = quad(); break;
    case PrimitiveType::Cylinder: m = cylinder(); break;
    case PrimitiveType::Sphere: m = sphere(); break;
    case PrimitiveType::Capsule: m = capsule(); break;
    case PrimitiveType::Cone: m = cone(); break;
    case PrimitiveType::None: break;
  }
  return m;
}

std::shared_ptr<Mesh> Primitives::box(Vec3 size) {
  Builder b;
  Vec3 h = size * 0.5f;
  const Vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : axes) {
    // u must not be parallel to n, or the cross product below would be zero; the top and bottom
    // faces therefore take X.
    Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    Vec3 t = glm::cross(u, n);
    // For n = (0, 0, 1), u is +Y and t is +X, so this corner is (-1, -1, 1) * h. Each face has its
    // own four vertices to keep its normal flat.
    uint32_t a = b.add((n - t - u) * h, n, {0, 0});
    b.add((n + t - u) * h, n, {1, 0});
    b.add((n + t + u) * h, n, {1, 1});
    b.add((n - t + u) * h, n, {0, 1});
    b.quad(a, a + 1, a + 2, a + 3);
  }
  return b.finish();
}

std::shared_ptr<Mesh> Primitives::plane(float size, int segments) {
  Builder b;
  // 10 segments make 11 x 11 vertices and 200 triangles.
  segments = std::clamp(segments, 1, 1024);
  for (int z = 0; z <= segments; ++z)
    for (int x = 0; x <= segments; ++x) {
      float u = float(x) / float(segments), v = float(z) / float(segments);
      b.add({(u - 0.5f) * size, 0, (v - 0.5f) * size}, {0, 1, 0}, {u, v});
    }
  b.grid(segments, segments, uint32_t(segments + 1));
  return b.finish();
}

std::shared_ptr<Mesh> Primitives::quad() {
  Builder b;
  Vec3 n(0, 0, -1);
  uint32_t a = b.add({-0.5f, -0.5f, 0}, n, {0, 0});
  b.add({0.5f, -0.5f, 0}, n, {1, 0});
  b.add({0.5f, 0.5f, 0}, n, {1, 1});
  b.add({-0.5f, 0.5f, 0}, n, {0, 1});
  b.quad(a, a + 1, a + 2, a + 3);
  return b.finish();
}

std::shared_ptr<Mesh> Primitives::cylinder(float radius, float height, int segments) {
  Builder b;
  segments = std::clamp(segments, 3, 256);
  float h = height * 0.5f;
  for (int s = 0; s <= segments; ++s) {
    float th = 2 * kPi * float(s) / float(segments);
    Vec3 n(std::cos(th), 0, std::sin(th));
    b.add(n * radius + Vec3(0, -h, 0), n, {float(s) / float(segments), 0});
    b.add(n * radius + Vec3(0, h, 0), n, {float(s) / float(segments), 1});
    if (s) {
      // The last four vertices are the previous bottom and top, then the current bottom and top.
      // Taking a + 3 before a + 2 follows the perimeter instead of crossing it.
      uint32_t a = uint32_t(b.v.size() - 4);
      b.quad(a, a + 1, a + 3, a + 2);
    }
  }
  disc(b, radius, h, {0, 1, 0}, segments);
  disc(b, radius, -h, {0, -1, 0}, segments);
  return b.finish();
}

std::shared_ptr<Mesh> Primitives::sphere(float radius, int segments, int rings) {
  return roundBody(radius, 0, segments, rings);
}

std::shared_ptr<Mesh> Primitives::capsule(float radius, float height, int segments, int rings) {
  // What half the height leaves beyond the radius is the stretch: 2 high with radius 0.5 gives
  // 0.5, and a height under two radii gives 0, a plain sphere. Here rings counts one half, so it
  // is doubled.
  return roundBody(radius, std::max(height * 0.5f - radius, 0.0f), segments, rings * 2);
}

std::shared_ptr<Mesh> Primitives::cone(float radius, float height, int segments) {
  Builder b;
  segments = std::clamp(segments, 3, 256);
  float h = height * 0.5f;
  // The side normal is square to the slant, rising radius / height per unit outwards: 0.5 over 1
  // gives about 0.89 out and 0.45 up. Needs a non-zero height.
  float slope = radius / height;
  for (int s = 0; s <= segments; ++s) {
    float th = 2 * kPi * float(s) / float(segments);
    Vec3 n = glm::normalize(Vec3(std::cos(th), slope, std::sin(th)));
    b.add({radius * std::cos(th), -h, radius * std::sin(th)}, n, {float(s) / float(segments), 0});
    b.add({0, h, 0}, n, {float(s) / float(segments), 1});
    if (s) {
      uint32_t a = uint32_t(b.v.size() - 4);
      // One triangle per segment is enough: a + 3 is the apex again, and a second triangle would
      // have no area.
      b.tri(a, a + 1, a + 2);
    }
  }
  disc(b, radius, -h, {0, -1, 0}, segments);
  return b.finish();
}

std::shared_ptr<Mesh> Primitives::heightField(const std::vector<float>& heights, int columns, int rows, Vec3 size) {
  std::vector<float> flat;
  const std::vector<float>* h = &heights;
  // At least two points each way, because u and v divide by columns - 1 and rows - 1.
  if (columns < 2 || rows < 2 || heights.size() != size_t(columns) * size_t(rows)) {
    Log::warnf("Primitives::heightField: {} heights for {} x {} (needs at least 2 x 2 and one per point); flat field",
               heights.size(), columns, rows);
    columns = rows = 2;
    flat.assign(4, 0.0f);
    h = &flat;
  }
  Builder b;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      float u = float(c) / float(columns - 1), v = float(r) / float(rows - 1);
      b.add({u * size.x, (*h)[size_t(r) * size_t(columns) + size_t(c)] * size.y, v * size.z}, {0, 1, 0}, {u, v});
    }
  b.grid(rows - 1, columns - 1, uint32_t(columns));
  auto m = b.finish();
  // Comes after finish, which needs the upward placeholder normals to orient the triangles.
  m->recalculateNormals();
  return m;
}

const char* Primitives::name(PrimitiveType type) {
  // Must stay in the order of PrimitiveType, whose value is the index.
  static const char* names[] = {"none", "box", "plane", "quad", "cylinder", "sphere", "capsule", "cone"};
  return names[size_t(type)];
}

PrimitiveType Primitives::fromName(const std::string& n) {
  // Matching is exact, case included. The bound is the number of kinds and must grow with the
  // enum.
  for (int t = 1; t < 8; ++t)
    if (n == name(PrimitiveType(t))) return PrimitiveType(t);
  return PrimitiveType::None;
}

}  // namespace mp
