/*
 * Finds where a point or sphere moving along a segment first meets a shape. castAgainstShape
 * unpacks compounds, moves the segment into the shape's frame and passes it to castPrimitive,
 * which picks a solver by shape type. The solvers treat the path as o + t d and offer what they
 * meet to one LocalHit, which keeps the smallest t. Frames are rigid, so t means the same in both
 * and competes directly with the fraction in the caller's CastResult. Shapes without a solver go
 * to Bullet's casts, which feed the same result.
 */
#include "engine/physics/exact_cast.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mp::detail {

namespace {

struct D3 {
  double x = 0, y = 0, z = 0;
  double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 d3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

/// A rigid frame in double precision: world = origin + basis * local.
struct Frame {
  D3 origin;
  D3 column[3];
  D3 toLocal(D3 p) const {
    // Dot products with the columns undo the rotation only because the columns are orthonormal; a
    // scaled basis would give wrong distances.
    D3 r = p - origin;
    return {dot(r, column[0]), dot(r, column[1]), dot(r, column[2])};
  }
  D3 dirToLocal(D3 v) const { return {dot(v, column[0]), dot(v, column[1]), dot(v, column[2])}; }
  D3 dirToWorld(D3 v) const { return column[0] * v.x + column[1] * v.y + column[2] * v.z; }
};

Frame frameOf(const btTransform& t) {
  Frame f;
  f.origin = d3(t.getOrigin());
  const btMatrix3x3& b = t.getBasis();
  for (int c = 0; c < 3; ++c) f.column[c] = {b[0][c], b[1][c], b[2][c]};
  return f;
}

/// A hit along o + t d, t in [0, 1], with its local normal.
struct LocalHit {
  double t = std::numeric_limits<double>::infinity();
  D3 normal;
  void offer(double at, D3 n) {
    // The strict test keeps the first normal on a tie and drops a NaN.
    if (at < t) t = at, normal = n;
  }
};

constexpr double kParallel = 1e-12;

/// Ray against the box |p_i| <= half_i.
void rayBox(D3 o, D3 d, D3 half, LocalHit& out) {
  // The ray is inside the box from its latest entry into a slab to its earliest exit from one.
  // With o = (-3,0,0), d = (4,0,0) and half 1, x gives t1 = 0.5 and t2 = 1: a hit at 0.5, normal
  // (-1,0,0).
  double enter = -std::numeric_limits<double>::infinity(), exit = std::numeric_limits<double>::infinity();
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this slab, the ray is either outside it all along or not limited by it, and
    // dividing by d[i] would be useless.
    if (std::abs(d[i]) < kParallel) {
      if (o[i] < -half[i] || o[i] > half[i]) return;
      continue;
    }
    double t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) enter = t1, axis = i;
    exit = std::min(exit, t2);
    if (enter > exit) return;
  }
  if (axis < 0 || enter < 0 || enter > 1) return;  // inside, behind or beyond
  D3 n;
  n[axis] = d[axis] > 0 ? -1 : 1;
  out.offer(enter, n);
}

void raySphere(D3 o, D3 d, D3 c, double r, LocalHit& out) {
  D3 m = o - c;
  // Solves a t^2 + 2 b t + k = 0, so the discriminant needs no factor 4. A unit sphere at the
  // origin with o = (-3,0,0), d = (4,0,0) gives a = 16, b = -12, k = 8, disc = 16, t = 0.5.
  double a = dot(d, d), b = dot(m, d), k = dot(m, m) - r * r;
  if (k < 0 || a < kParallel) return;  // inside
  double disc = b * b - a * k;
  if (disc < 0) return;
  double t = (-b - std::sqrt(disc)) / a;
  if (t < 0 || t > 1) return;
  out.offer(t, (m + d * t) * (1.0 / r));
}

/// Ray against the capsule around segment a-b.
void rayCapsule(D3 o, D3 d, D3 a, D3 b, double r, LocalHit& out) {
  D3 u = b - a, m = o - a;
  double len2 = dot(u, u);
  double md = dot(m, u), nd = dot(d, u);
  if (len2 > kParallel) {
    // The nearest point of the segment decides inside. Without this test a start between the ends,
    // clear of both end spheres, could hit one of them from within the capsule.
    double s = std::clamp(md / len2, 0.0, 1.0);
    D3 near = m - u * s;
    if (dot(near, near) < r * r) return;  // inside
    double dd = dot(d, d);
    // The cylinder quadratic with motion along the axis removed, multiplied by len2 to avoid a
    // division. A falls to zero when the cast runs along the axis, and then only the end spheres
    // can be met.
    double A = len2 * dd - nd * nd, B = len2 * dot(m, d) - md * nd, C = len2 * (dot(m, m) - r * r) - md * md;
    if (std::abs(A) > kParallel * len2 * std::max(dd, 1.0)) {
      double disc = B * B - A * C;
      if (disc >= 0) {
        double t = (-B - std::sqrt(disc)) / A;
        // Position along the axis times the axis length: 0 at a, len2 at b. Beyond that range the
        // end spheres take over.
        double along = md + t * nd;
        if (t >= 0 && t <= 1 && along >= 0 && along <= len2) {
          D3 p = m + d * t;
          out.offer(t, (p - u * (along / len2)) * (1.0 / r));
        }
      }
    }
  }
  // Whole spheres are enough: from outside, the parts buried in the cylinder are reached later
  // than the outer surface, so the smallest t wins.
  raySphere(o, d, a, r, out);
  raySphere(o, d, b, r, out);
}

/// Ray against the box grown by r on every side with rounded edges and corners.
void rayRoundedBox(D3 o, D3 d, D3 half, double r, LocalHit& out) {
  D3 q{std::max(std::abs(o.x) - half.x, 0.0), std::max(std::abs(o.y) - half.y, 0.0),
       std::max(std::abs(o.z) - half.z, 0.0)};
  if (dot(q, q) < r * r) return;  // inside
  // Each box grown along one axis supplies two flat faces. Its other sides lie within the rounded
  // shape, so from outside they are not the first surface reached.
  for (int i = 0; i < 3; ++i) {
    D3 grown = half;
    grown[i] += r;
    rayBox(o, d, grown, out);
  }
  // Twelve edges, four along each axis; the capsules' end spheres round the corners.
  for (int axis = 0; axis < 3; ++axis) {
    int j = (axis + 1) % 3, k = (axis + 2) % 3;
    for (int sj = -1; sj <= 1; sj += 2)
      for (int sk = -1; sk <= 1; sk += 2) {
        D3 a, b;
        a[j] = b[j] = sj * half[j];
        a[k] = b[k] = sk * half[k];
        a[axis] = -half[axis];
        b[axis] = half[axis];
        rayCapsule(o, d, a, b, r, out);
      }
  }
}

D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

/// Ray (radius 0) or sphere against one triangle, either side; the normal faces the cast's start.
void castTriangle(D3 o, D3 d, const D3 (&v)[3], double r, LocalHit& out) {
  D3 e1 = v[1] - v[0], e2 = v[2] - v[0];
  D3 n = cross(e1, e2);
  double len = std::sqrt(dot(n, n));
  if (len < 1e-12) return;  // degenerate
  n = n * (1.0 / len);
  double dist = dot(o - v[0], n);  // signed height of the start above the plane
  // Turning n towards the start lets the same formulas serve both sides.
  if (dist < 0) n = n * -1.0, dist = -dist;
  double approach = -dot(d, n);
  // The face: where the sphere's surface reaches the plane, inside the triangle.
  if (approach > kParallel && dist >= r) {
    // The sphere touches the plane when its centre is r above it: dist 5, r 0.5 and approach 9
    // give t = 0.5.
    double t = (dist - r) / approach;
    if (t <= 1) {
      D3 p = o + d * t - n * r - v[0];
      double d11 = dot(e1, e1), d12 = dot(e1, e2), d22 = dot(e2, e2);
      double p1 = dot(p, e1), p2 = dot(p, e2);
      double den = d11 * d22 - d12 * d12;
      // Solves p = a e1 + b e2 for the contact point, taken relative to v[0].
      double a = (d22 * p1 - d12 * p2) / den, b = (d11 * p2 - d12 * p1) / den;
      if (a >= 0 && b >= 0 && a + b <= 1) {
        out.offer(t, n);
        // The sphere cannot touch the triangle before it touches its plane, so no edge can come
        // earlier.
        return;
      }
    }
  }
  if (r > 0) {
    // Edges and corners: capsules around the three edges.
    rayCapsule(o, d, v[0], v[1], r, out);
    rayCapsule(o, d, v[1], v[2], r, out);
    rayCapsule(o, d, v[2], v[0], r, out);
  }
}

/// Feeds the triangles of a mesh or terrain near the cast to castTriangle.
struct TriangleCaster final : btTriangleCallback {
  D3 o, d;
  double r = 0;
  btVector3 lo, hi;  ///< the cast's bounds; a terrain hands over its neighbouring cells too
  LocalHit hit;
  void processTriangle(btVector3* tri, int, int) override {
    btVector3 tlo = tri[0], thi = tri[0];
    tlo.setMin(tri[1]), tlo.setMin(tri[2]);
    thi.setMax(tri[1]), thi.setMax(tri[2]);
    if (tlo.x() > hi.x() || tlo.y() > hi.y() || tlo.z() > hi.z() || thi.x() < lo.x() || thi.y() < lo.y() ||
        thi.z() < lo.z())
      return;
    const D3 v[3] = {d3(tri[0]), d3(tri[1]), d3(tri[2])};
    castTriangle(o, d, v, r, hit);
  }
};

/// The closed-form cast in the shape's frame; false for shapes it does not cover.
bool castPrimitive(const btCollisionShape& shape, D3 o, D3 d, double radius, LocalHit& out) {
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      D3 half = d3(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
      if (radius > 0) rayRoundedBox(o, d, half, radius, out);
      else rayBox(o, d, half, out);
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      // Sweeping a sphere equals casting a ray at the shape grown by the sphere's radius.
      raySphere(o, d, {}, static_cast<const btSphereShape&>(shape).getRadius() + radius, out);
      return true;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto& c = static_cast<const btCapsuleShape&>(shape);
      D3 a, b;
      a[c.getUpAxis()] = -c.getHalfHeight();
      b[c.getUpAxis()] = c.getHalfHeight();
      rayCapsule(o, d, a, b, c.getRadius() + radius, out);
      return true;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case TERRAIN_SHAPE_PROXYTYPE: {
      TriangleCaster caster;
      caster.o = o;
      caster.d = d;
      caster.r = radius;
      // The cast's bounds in the shape's frame, a little wider for rounding.
      D3 end = o + d;
      double pad = radius + 1e-3;
      btVector3 lo(btScalar(std::min(o.x, end.x) - pad), btScalar(std::min(o.y, end.y) - pad),
                   btScalar(std::min(o.z, end.z) - pad));
      btVector3 hi(btScalar(std::max(o.x, end.x) + pad), btScalar(std::max(o.y, end.y) + pad),
                   btScalar(std::max(o.z, end.z) + pad));
      caster.lo = lo;
      caster.hi = hi;
      static_cast<const btConcaveShape&>(shape).processAllTriangles(&caster, lo, hi);
      if (caster.hit.t <= 1) out.offer(caster.hit.t, caster.hit.normal);
      // True even on a miss, so the caller does not try Bullet's cast as well.
      return true;
    }
    default: return false;
  }
}

}  // namespace

void castAgainstShape(const btCollisionObject& object, const btCollisionShape& shape, const btTransform& transform,
                      const btVector3& from, const btVector3& to, double radius, int child, CastResult& best) {
  // Children share best, so the nearest wins across them; with nested compounds the innermost
  // index is reported.
  if (shape.isCompound()) {
    auto& compound = static_cast<const btCompoundShape&>(shape);
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
      castAgainstShape(object, *compound.getChildShape(i), transform * compound.getChildTransform(i), from, to,
                       radius, i, best);
    return;
  }
  Frame f = frameOf(transform);
  D3 start = d3(from), end = d3(to);
  D3 o = f.toLocal(start), d = f.dirToLocal(end - start);
  LocalHit local;
  if (castPrimitive(shape, o, d, radius, local)) {
    // fraction starts at 1, so a miss (infinity) and a touch at exactly the end both fail.
    if (local.t < best.fraction) {
      D3 n = f.dirToWorld(local.normal);
      best = {local.t, btVector3(btScalar(n.x), btScalar(n.y), btScalar(n.z)).normalized(), &object, child, true};
    }
    return;
  }
  // Convex hulls: Bullet's own casts, exact enough on a body's small hull.
  btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
  if (radius > 0) {
    btSphereShape sphere{btScalar(radius)};
    btCollisionWorld::ClosestConvexResultCallback cb(from, to);
    btCollisionWorld::objectQuerySingle(&sphere, fromT, toT, const_cast<btCollisionObject*>(&object), &shape,
                                        transform, cb, 0);
    if (cb.hasHit() && cb.m_closestHitFraction < best.fraction)
      best = {cb.m_closestHitFraction, cb.m_hitNormalWorld.normalized(), &object, child, true};
  } else {
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    // Makes Bullet use its GJK cast for the ray instead of its default sub-simplex one.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(&object), &shape, transform, cb);
    if (cb.hasHit() && cb.m_closestHitFraction < best.fraction)
      best = {cb.m_closestHitFraction, cb.m_hitNormalWorld.normalized(), &object, child, true};
  }
}

}  // namespace mp::detail
