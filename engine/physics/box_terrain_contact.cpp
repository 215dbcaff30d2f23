#include "engine/physics/box_terrain_contact.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <cmath>

namespace mp::detail {

namespace {

/// Hands the manifold the contacts of one box with the triangles handed over, worked out in the terrain's frame.
struct Contacts final : btTriangleCallback {
  btVector3 corners[8];    ///< the box's corners, terrain frame
  btTransform toBox;       ///< terrain frame to the box's own
  btVector3 half;          ///< the box's half extents, margin included
  btScalar threshold = 0;  ///< contacts farther apart than this are not kept
  btManifoldResult* result = nullptr;
  btTransform terrainToWorld;
  bool boxIsA = true;

  /// One contact: the point on the ground, the normal out of the ground, the signed distance.
  /// The manifold's first body is the box: the point goes on the ground, as Bullet's own
  /// algorithms give it whichever way round the pair came.
  void add(const btVector3& onGround, const btVector3& normal, btScalar distance, int part, int index) {
    if (boxIsA) result->setShapeIdentifiersB(part, index);
    else result->setShapeIdentifiersA(part, index);
    result->addContactPoint(terrainToWorld.getBasis() * normal, terrainToWorld * onGround, distance);
  }

  void processTriangle(btVector3* t, int part, int index) override {
    btVector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
    if (n.y() < 0) n = -n;
    btScalar len = n.length();
    if (len < btScalar(1e-9)) return;
    n /= len;
    // Like Bullet's own, one point per triangle and step, the deepest; the
    // manifold gathers the points of the last steps.
    btScalar deepest = threshold;
    btVector3 deepestAt(0, 0, 0);
    // Corners below the triangle's plane, straight over the triangle.
    btScalar ax = t[0].x(), az = t[0].z();
    btScalar e1x = t[1].x() - ax, e1z = t[1].z() - az, e2x = t[2].x() - ax, e2z = t[2].z() - az;
    btScalar det = e1x * e2z - e2x * e1z;
    if (std::abs(det) > btScalar(1e-12)) {
      for (const btVector3& c : corners) {
        btScalar px = c.x() - ax, pz = c.z() - az;
        btScalar u = (px * e2z - e2x * pz) / det, v = (e1x * pz - px * e1z) / det;
        if (u < 0 || v < 0 || u + v > 1) continue;
        btScalar d = (c - t[0]).dot(n);
        if (d < deepest) deepest = d, deepestAt = c - n * d;
      }
    }
    // Ridges and peaks through the box: each edge's deepest point inside it, as
    // deep as the box must rise along the triangle's normal to clear it.
    btVector3 down = toBox.getBasis() * -n;  // in the box's frame
    auto clearance = [&](const btVector3& q) {
      btScalar t = BT_LARGE_FLOAT;
      for (int i = 0; i < 3; ++i)
        if (std::abs(down[i]) > btScalar(1e-9)) t = std::min(t, ((down[i] > 0 ? half[i] : -half[i]) - q[i]) / down[i]);
      return t;
    };
    for (int e = 0; e < 3; ++e) {
      const btVector3& ta = t[e];
      const btVector3& tb = t[(e + 1) % 3];
      btVector3 a = toBox(ta), d = toBox(tb) - a;
      btScalar s0 = 0, s1 = 1;
      bool through = true;
      for (int i = 0; i < 3 && through; ++i) {
        if (std::abs(d[i]) < btScalar(1e-12)) {
          through = std::abs(a[i]) < half[i];
          continue;
        }
        btScalar lo = (-half[i] - a[i]) / d[i], hi = (half[i] - a[i]) / d[i];
        if (lo > hi) std::swap(lo, hi);
        s0 = std::max(s0, lo);
        s1 = std::min(s1, hi);
        through = s0 < s1;
      }
      if (!through) continue;
      btScalar best = 0, at = 0;
      for (btScalar s : {s0, s1, (s0 + s1) / 2}) {
        btScalar depth = clearance(a + d * s);
        if (depth > best) best = depth, at = s;
      }
      if (-best < deepest) deepest = -best, deepestAt = ta + (tb - ta) * at;
    }
    if (deepest < threshold) add(deepestAt, n, deepest, part, index);
  }
};

}  // namespace

BoxTerrainAlgorithm::BoxTerrainAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                         bool swapped)
    : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped) {}

BoxTerrainAlgorithm::~BoxTerrainAlgorithm() {
  if (manifold_) m_dispatcher->releaseManifold(manifold_);
}

void BoxTerrainAlgorithm::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                           const btDispatcherInfo&, btManifoldResult* result) {
  const btCollisionObjectWrapper* boxWrap = swapped_ ? body1 : body0;
  const btCollisionObjectWrapper* groundWrap = swapped_ ? body0 : body1;
  if (!manifold_) manifold_ = m_dispatcher->getNewManifold(boxWrap->getCollisionObject(), groundWrap->getCollisionObject());
  result->setPersistentManifold(manifold_);

  auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
  auto* ground = static_cast<const btConcaveShape*>(groundWrap->getCollisionShape());
  const btTransform& groundT = groundWrap->getWorldTransform();
  btTransform boxInGround = groundT.inverse() * boxWrap->getWorldTransform();

  Contacts c;
  c.result = result;
  c.terrainToWorld = groundT;
  c.boxIsA = result->getBody0Internal() == boxWrap->getCollisionObject();
  c.half = box->getHalfExtentsWithMargin();
  c.toBox = boxInGround.inverse();
  c.threshold = manifold_->getContactBreakingThreshold();
  for (int i = 0; i < 8; ++i)
    c.corners[i] = boxInGround * btVector3(i & 1 ? c.half.x() : -c.half.x(), i & 2 ? c.half.y() : -c.half.y(),
                                           i & 4 ? c.half.z() : -c.half.z());
  btVector3 lo, hi;
  box->getAabb(boxInGround, lo, hi);
  btVector3 pad(c.threshold, c.threshold, c.threshold);
  ground->processAllTriangles(&c, lo - pad, hi + pad);
  result->refreshContactPoints();
}

void BoxTerrainAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
  if (manifold_) manifolds.push_back(manifold_);
}

btCollisionAlgorithm* BoxTerrainAlgorithm::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                               const btCollisionObjectWrapper* body0,
                                                                               const btCollisionObjectWrapper* body1) {
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxTerrainAlgorithm));
  return new (mem) BoxTerrainAlgorithm(ci, body0, body1, m_swapped);
}

}  // namespace mp::detail
