#pragma once
// Contacts of a box (a crate, a body's box collider) on a height field, worked
// out in closed form instead of by Bullet's iterative distance search on every
// triangle under the box, which costs a crate on the ground more than the rest
// of its step. Per triangle:
//  - each box corner below the triangle's plane, over the triangle, touches it
//    along the triangle's normal;
//  - each triangle edge (the ridges and peaks of the ground) that passes
//    through the box touches the box face it is nearest to, at its deepest point.
// The manifold keeps the four points that span the most, as Bullet's does.

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

class btPersistentManifold;

namespace mp::detail {

class BoxTerrainAlgorithm final : public btActivatingCollisionAlgorithm {
 public:
  BoxTerrainAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                      const btCollisionObjectWrapper* body1, bool swapped);
  ~BoxTerrainAlgorithm() override;

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override;

  /// Registered for (box, terrain); `m_swapped` for (terrain, box).
  struct CreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
  };

 private:
  btPersistentManifold* manifold_ = nullptr;
  bool swapped_;
};

}  // namespace mp::detail
