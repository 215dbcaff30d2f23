/*
 * Collects parts into one vertex list and one index list per material slot, then joins them into a
 * Mesh. The add methods work out positions, normals and UVs in the part's own space; vertex()
 * applies the current transform and colour, and triangle() files corners under the current slot.
 * Changing that state therefore affects only parts added afterwards. Boxes are rounded boxes of
 * radius 0, while cylinders and spheres are lathed profiles. build() leaves the builder as it was,
 * so more parts can follow.
 */
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace mp {

namespace {

constexpr float kPi = 3.14159265358979f;

float cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum, positive for a counter-clockwise outline with X right and Y up. The square (0,0),
// (1,0), (1,1), (0,1) sums 0 + 1 + 1 + 0 = 2, giving area 1.
float signedArea(const std::vector<Vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += cross2(p[i], p[(i + 1) % p.size()]);
  return a * 0.5f;
}

// Expects a, b, c counter-clockwise. Points on an edge count as inside.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  float d1 = cross2(b - a, p - a), d2 = cross2(c - b, p - b), d3 = cross2(a - c, p - c);
  return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// Ear clipping of a simple counter-clockwise polygon; indices into `p`.
std::vector<uint32_t> triangulate(const std::vector<Vec2>& p) {
  // `left` holds the corners still to be cut off. Each round removes one ear, so an outline of n
  // corners that is fully cut gives n - 2 triangles.
  std::vector<uint32_t> out, left(p.size());
  for (size_t i = 0; i < p.size(); ++i) left[i] = uint32_t(i);
  size_t guard = 0;
  while (left.size() > 3 && guard++ < p.size() * p.size()) {
    bool clipped = false;
    for (size_t i = 0; i < left.size(); ++i) {
      uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i], ic = left[(i + 1) % left.size()];
      Vec2 a = p[ia], b = p[ib], c = p[ic];
      if (cross2(b - a, c - b) <= 0) continue;  // reflex or flat corner
      bool inside = false;
      // A remaining corner inside the candidate means that cutting here would cover area outside
      // the polygon.
      for (uint32_t k : left)
        if (k != ia && k != ib && k != ic && inTriangle(p[k], a, b, c)) inside = true;
      if (inside) continue;
      out.insert(out.end(), {ia, ib, ic});
      left.erase(left.begin() + long(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not simple: the rest is left open rather than drawn wrong
  }
  if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

}  // namespace

void MeshBuilder::setMaterial(int slot) {
  slot_ = std::clamp(slot, 0, 63);
  // Keeps slot_ a valid index for triangle(). Choosing slot 3 on a new builder makes four lists,
  // and unused ones become empty submeshes.
  if (slots_.size() <= size_t(slot_)) slots_.resize(size_t(slot_) + 1);
}

uint32_t MeshBuilder::vertex(Vec3 p, Vec3 n, Vec2 uv) {
  Vertex v;
  v.position = Vec3(transform_ * Vec4(p, 1));
  // The inverse transpose keeps normals perpendicular under uneven scale. With X scaled by 2, a
  // surface direction (1, -1, 0) becomes (2, -1, 0) and its normal (1, 1, 0) becomes (0.5, 1, 0);
  // their dot product is still 0.
  Vec3 tn = glm::transpose(glm::inverse(glm::mat3(transform_))) * n;
  float l = glm::length(tn);
  v.normal = l > 0 ? tn / l : Vec3(0, 1, 0);
  v.uv = uv;
  v.color = color_;
  vertices_.push_back(v);
  return uint32_t(vertices_.size() - 1);
}

void MeshBuilder::triangle(uint32_t a, uint32_t b, uint32_t c) {
  // A mirroring transform turns the winding around; keep fronts outside.
  auto& s = slots_[size_t(slot_)];
  if (glm::determinant(glm::mat3(transform_)) < 0) s.insert(s.end(), {a, c, b});
  else s.insert(s.end(), {a, b, c});
}

// The three corners get their own vertices and one flat normal. UVs are the untransformed X and Y
// of each corner.
void MeshBuilder::addTriangle(Vec3 a, Vec3 b, Vec3 c) {
  Vec3 n = glm::cross(b - a, c - a);
  float l = glm::length(n);
  n = l > 0 ? n / l : Vec3(0, 1, 0);
  triangle(vertex(a, n, {a.x, a.y}), vertex(b, n, {b.x, b.y}), vertex(c, n, {c.x, c.y}));
}

void MeshBuilder::addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  // Only a, b and c decide the normal, so d should lie in their plane.
  Vec3 n = glm::cross(b - a, c - a);
  float l = glm::length(n);
  n = l > 0 ? n / l : Vec3(0, 1, 0);
  // UVs in metres along the quad's first edge and its side.
  Vec3 u = glm::length(b - a) > 0 ? glm::normalize(b - a) : Vec3(1, 0, 0);
  Vec3 v = glm::cross(n, u);
  // Measured before the transform, so a scaling transform stretches the texture. For a = (0,0,0),
  // b = (2,0,0), c = (2,1,0) the normal is +Z and c gets UV (2, 1).
  auto uv = [&](Vec3 p) { return Vec2(glm::dot(p - a, u), glm::dot(p - a, v)); };
  uint32_t i0 = vertex(a, n, uv(a)), i1 = vertex(b, n, uv(b)), i2 = vertex(c, n, uv(c)), i3 = vertex(d, n, uv(d));
  triangle(i0, i1, i2);
  triangle(i0, i2, i3);
}

void MeshBuilder::addBox(Vec3 c, Vec3 size) { addRoundedBox(c, size, 0, 1); }

// Lays a grid over each of the six faces and pulls its points onto the rounded shape. Faces have
// their own vertices, but where two rounded faces meet they compute the same positions and
// normals, so the seam stays smooth.
void MeshBuilder::addRoundedBox(Vec3 center, Vec3 size, float radius, int segments) {
  Vec3 h = glm::abs(size) * 0.5f;
  float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
  // No radius means no extra lines, leaving two per axis and four vertices per face. With 3
  // segments an axis normally has 3 + 2 + 3 = 8 lines.
  int n = r > 0 ? std::clamp(segments, 1, 16) : 0;
  Vec3 inner = h - Vec3(r);
  // Per axis: the coordinates of grid lines on a face before rounding. Points
  // past the inner box are pushed onto the round at even angles.
  auto lines = [&](float hi) {
    std::vector<float> v;
    for (int i = n; i >= 1; --i) v.push_back(-hi - r * std::tan(float(i) / float(n) * kPi * 0.25f));
    v.push_back(-hi);
    // When the inner box has no width, both lines would coincide and make a strip of zero-width
    // quads, so one is kept.
    if (hi > 1e-6f) v.push_back(hi);
    for (int i = 1; i <= n; ++i) v.push_back(hi + r * std::tan(float(i) / float(n) * kPi * 0.25f));
    return v;
  };
  std::vector<float> axes[3] = {lines(inner.x), lines(inner.y), lines(inner.z)};
  auto place = [&](Vec3 q, Vec3 faceN, Vec3& pos, Vec3& nrm) {
    // The nearest point of the inner box is the centre of the round. The direction from it to the
    // grid point is the normal, and the surface lies `r` along it.
    Vec3 c = glm::clamp(q, -inner, inner);
    Vec3 d = q - c;
    float l = glm::length(d);
    nrm = r > 0 && l > 1e-6f ? d / l : faceN;
    pos = center + c + nrm * r;
    if (r <= 0) pos = center + q;
  };
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      // Cyclic order (X: Y, Z; Y: Z, X; Z: X, Y) makes u x v point along +axis, which the winding
      // below relies on.
      int ua = (axis + 1) % 3, va = (axis + 2) % 3;
      Vec3 faceN(0);
      faceN[axis] = float(sign);
      const auto& U = axes[ua];
      const auto& V = axes[va];
      uint32_t base = uint32_t(vertices_.size());
      for (float vv : V)
        for (float uu : U) {
          Vec3 q(0);
          q[axis] = float(sign) * h[axis];
          q[ua] = uu;
          q[va] = vv;
          Vec3 p, nr;
          place(q, faceN, p, nr);
          // UVs use the grid position before rounding, measured from the box centre: a 2 metre
          // side runs from -1 to 1.
          vertex(p, nr, Vec2(uu, vv));
        }
      uint32_t cols = uint32_t(U.size());
      for (uint32_t j = 0; j + 1 < V.size(); ++j)
        for (uint32_t i = 0; i + 1 < cols; ++i) {
          uint32_t a = base + j * cols + i, b = a + 1, c = a + cols + 1, d = a + cols;
          // (a, b, c) faces u x v = +axis: flip it for faces that look along -axis.
          if (sign > 0) {
            triangle(a, b, c);
            triangle(a, c, d);
          } else {
            triangle(a, d, c);
            triangle(a, c, b);
          }
        }
    }
}

void MeshBuilder::addExtrusion(const std::vector<Vec2>& profileIn, float z0, float z1, float smoothAngle) {
  if (profileIn.size() < 3) return;
  std::vector<Vec2> p = profileIn;
  // The edge normals below point outwards, and triangulate() works, only for a counter-clockwise
  // outline.
  if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
  if (z1 < z0) std::swap(z0, z1);
  size_t n = p.size();
  // Neighbouring edge normals are compared by cosine. At 30 degrees the limit is 0.866: a square
  // corner gives 0 and stays hard, while a 15 degree turn gives 0.966 and is smoothed.
  float cosSmooth = std::cos(smoothAngle * kPi / 180.0f);
  std::vector<Vec2> edgeN(n);
  for (size_t i = 0; i < n; ++i) {
    Vec2 d = p[(i + 1) % n] - p[i];
    float l = glm::length(d);
    edgeN[i] = l > 0 ? Vec2(d.y, -d.x) / l : Vec2(0, 1);
  }
  // Along the outline, metres travelled (the U of the sides).
  float run = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    Vec2 nPrev = edgeN[(i + n - 1) % n], nNext = edgeN[j];
    // Both edges at a smoothed corner average the same two normals, so their separate vertices
    // shade alike.
    Vec2 na = glm::dot(nPrev, edgeN[i]) >= cosSmooth ? glm::normalize(nPrev + edgeN[i]) : edgeN[i];
    Vec2 nb = glm::dot(nNext, edgeN[i]) >= cosSmooth ? glm::normalize(nNext + edgeN[i]) : edgeN[i];
    float len = glm::length(p[j] - p[i]);
    uint32_t a0 = vertex({p[i], z0}, {na, 0}, {run, z0}), a1 = vertex({p[i], z1}, {na, 0}, {run, z1});
    uint32_t b0 = vertex({p[j], z0}, {nb, 0}, {run + len, z0}), b1 = vertex({p[j], z1}, {nb, 0}, {run + len, z1});
    Vec3 pa0(p[i], z0), pb0(p[j], z0), pa1(p[i], z1);
    Vec3 cr = glm::cross(pb0 - pa0, pa1 - pa0);
    if (glm::dot(cr, Vec3(edgeN[i], 0)) > 0) {
      triangle(a0, b0, b1);
      triangle(a0, b1, a1);
    } else {
      triangle(a0, b1, b0);
      triangle(a0, a1, b1);
    }
    run += len;
  }
  // Both caps reuse one triangulation. Their vertices are added in outline order, so base plus an
  // outline index finds the right one, and being separate from the sides they keep the rim hard.
  auto tris = triangulate(p);
  for (int cap = 0; cap < 2; ++cap) {
    float z = cap ? z1 : z0;
    Vec3 nrm(0, 0, cap ? 1.0f : -1.0f);
    uint32_t base = uint32_t(vertices_.size());
    for (Vec2 q : p) vertex({q, z}, nrm, q);
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
      Vec3 a(p[tris[t]], z), b(p[tris[t + 1]], z), c(p[tris[t + 2]], z);
      bool facing = glm::dot(glm::cross(b - a, c - a), nrm) > 0;
      if (facing) triangle(base + tris[t], base + tris[t + 1], base + tris[t + 2]);
      else triangle(base + tris[t], base + tris[t + 2], base + tris[t + 1]);
    }
  }
}

void MeshBuilder::addLathe(const std::vector<Vec2>& profile, int segments) {
  if (profile.size() < 2) return;
  int seg = std::clamp(segments, 3, 256);
  size_t n = profile.size();
  // Profile normals (in the radius-height plane), smoothed between neighbours.
  std::vector<Vec2> pn(n);
  for (size_t i = 0; i < n; ++i) {
    // The slope is taken from the point before to the point after; the two ends use their single
    // neighbour.
    Vec2 d = profile[std::min(i + 1, n - 1)] - profile[i == 0 ? 0 : i - 1];
    float l = glm::length(d);
    pn[i] = l > 0 ? Vec2(d.y, -d.x) / l : Vec2(1, 0);
  }
  uint32_t base = uint32_t(vertices_.size());
  float run = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) run += glm::length(profile[i] - profile[i - 1]);
    // One column more than there are segments: the last repeats the first position with the U of a
    // full turn, so the texture does not run backwards over the closing segment.
    for (int s = 0; s <= seg; ++s) {
      float a = float(s) / float(seg) * 2 * kPi;
      float cs = std::cos(a), sn = std::sin(a);
      Vec3 pos(profile[i].x * cs, profile[i].y, profile[i].x * sn);
      Vec3 nrm(pn[i].x * cs, pn[i].y, pn[i].x * sn);
      // U is the distance around at this point's radius, V the distance along the profile. The
      // 0.05 floor keeps some U width at points on the axis.
      vertex(pos, nrm, {float(s) / float(seg) * 2 * kPi * std::max(profile[i].x, 0.05f), run});
    }
  }
  uint32_t cols = uint32_t(seg + 1);
  for (uint32_t i = 0; i + 1 < n; ++i)
    for (uint32_t s = 0; s < uint32_t(seg); ++s) {
      uint32_t a = base + i * cols + s, b = a + 1, c = a + cols + 1, d = a + cols;
      // Orient by the outward normal: profile bottom to top faces out.
      Vec3 pa = vertices_[a].position, pb = vertices_[b].position, pd = vertices_[d].position;
      Vec3 out = vertices_[a].normal + vertices_[d].normal;
      // The winding follows the normals, so a profile listed from top to bottom faces inwards.
      // Positions and normals are already transformed here, so the result is the final winding.
      bool keep = glm::dot(glm::cross(pd - pa, pb - pa), out) >= 0;
      // At a pole a and b coincide and the cross product above is zero, which says nothing about
      // the side.
      if (glm::length(pb - pa) < 1e-7f) {  // a pole: use the other pair of corners
        Vec3 pc = vertices_[c].position;
        keep = glm::dot(glm::cross(pd - pa, pc - pa), out) >= 0;
      }
      if (glm::determinant(glm::mat3(transform_)) < 0) keep = !keep;  // triangle() flips once more
      if (keep) {
        triangle(a, d, c);
        triangle(a, c, b);
      } else {
        triangle(a, b, c);
        triangle(a, c, d);
      }
    }
}

void MeshBuilder::addCylinder(Vec3 c, float radius, float height, int segments) {
  Mat4 keep = transform_;
  transform_ = transform_ * glm::translate(Mat4(1), c - Vec3(0, height * 0.5f, 0));
  // The rim points are doubled to keep the edges hard. At the lower rim the first copy spans (0,0)
  // to (radius,0) and gets a downward normal; the second spans (radius,0) to (radius,height) and
  // gets an outward one.
  addLathe({{0, 0}, {radius, 0}, {radius, 0}, {radius, height}, {radius, height}, {0, height}}, segments);
  transform_ = keep;
}

void MeshBuilder::addSphere(Vec3 c, float radius, int segments, int rings) {
  std::vector<Vec2> prof;
  int rn = std::clamp(rings, 2, 128);
  for (int i = 0; i <= rn; ++i) {
    // Runs from the bottom pole to the top one, the order that makes addLathe() face outwards.
    // With 10 rings the 11 points lie 18 degrees apart.
    float a = -kPi * 0.5f + kPi * float(i) / float(rn);
    prof.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  // The cosine of a rounded quarter turn is not exactly 0, so the poles are put on the axis by
  // hand.
  prof.front().x = prof.back().x = 0;
  Mat4 keep = transform_;
  transform_ = transform_ * glm::translate(Mat4(1), c);
  addLathe(prof, segments);
  transform_ = keep;
}

// The source's own submeshes are ignored: its triangles go into the current slot. Reading its
// vertices builds deferred geometry first.
void MeshBuilder::addMesh(const Mesh& mesh) {
  uint32_t base = uint32_t(vertices_.size());
  for (const Vertex& v : mesh.vertices()) {
    uint32_t i = vertex(v.position, v.normal, v.uv);
    // Taken after vertex() has appended, since growing the list can move its elements.
    Vertex& w = vertices_[i];
    w.color = Color(v.color.r * color_.r, v.color.g * color_.g, v.color.b * color_.b, v.color.a * color_.a);
  }
  const auto& idx = mesh.indices();
  for (size_t i = 0; i + 2 < idx.size(); i += 3) triangle(base + idx[i], base + idx[i + 1], base + idx[i + 2]);
}

std::shared_ptr<Mesh> MeshBuilder::build() const {
  std::vector<uint32_t> all;
  std::vector<SubMesh> subs;
  for (auto& s : slots_) {
    // Each run starts where the previous one ended: slots with 6, 0 and 3 indices give (0, 6), (6,
    // 0) and (6, 3).
    subs.push_back({uint32_t(all.size()), uint32_t(s.size())});
    all.insert(all.end(), s.begin(), s.end());
  }
  auto m = std::make_shared<Mesh>(vertices_, std::move(all));
  if (subs.size() > 1 && !m->setSubmeshes(std::move(subs))) Log::warn("MeshBuilder: submeshes out of range; drawn as one");
  return m;
}

}  // namespace mp
