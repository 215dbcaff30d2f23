#pragma once
// A rigid body's Bullet side, made in two stages. Internal to engine/physics.
//
// 1. Describe: `Rigidbody::describe` reads the component and its colliders
//    into a `BodyDescription` of plain values (which solids, where they sit,
//    the centre of mass, mass, inertia, damping, friction). It builds nothing
//    and changes nothing.
// 2. Build: `buildBody` turns a description into a new btRigidBody, or updates
//    the one a body already has, with the compound shape its solids need.
//
// `PhysicsWorld::rebuildBody` runs both whenever a body's colliders or
// settings change, then takes the old body out of Bullet and the new one in.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/bullet_math.h"

class btCollisionShape;
class btCompoundShape;
class btRigidBody;

namespace mp {
class Collider;
class SceneObject;

namespace detail {

struct BodyDescription {
  std::vector<Collider*> solids;  ///< solid colliders in the world's order; compound child i is solids[i]
  std::vector<btCollisionShape*> shapes;  ///< their shapes, which the colliders own
  std::vector<Pose> locals;       ///< each solid's shape pose in the body object's frame
  Vec3 centerOfMass{0};           ///< body object frame, m: as set, or the solids' volume-weighted centre
  float mass = 0;                 ///< kg; 0 for a kinematic body
  bool kinematic = false;
  bool useGravity = true;
  Vec3 inertia{0};                ///< principal moments, kg m^2, as set; any zero: from the solids' shapes
  float linearDamping = 0;        ///< Bullet's damping factor, from the body's drag (1/s)
  float angularDamping = 0;
  float friction = 0.5f;
};

/// What a rebuilt body keeps of its motion. A new body starts at rest.
struct CarriedMotion {
  Vec3 linear{0};                ///< m/s, world, at the old centre of mass
  Vec3 angular{0};               ///< rad/s, world
  Vec3 builtCenterOfMass{0};     ///< the centre the old body was built around, body object frame
};

/// Makes `body`, or updates it in place, from `d`, placed so that its object
/// stays at `objectPose`. Returns the compound shape the body now uses (null
/// when its one solid sits at the centre of mass unrotated and is used
/// directly); the caller frees the old compound only after this returns.
[[nodiscard]] std::unique_ptr<btCompoundShape> buildBody(const BodyDescription& d, const Pose& objectPose,
                                                         const std::optional<CarriedMotion>& carried,
                                                         std::unique_ptr<btRigidBody>& body);

// Scene poses as the physics reads them (defined with the world).
Pose scenePose(const SceneObject& o);
/// Pose of `child` relative to `parent` from the scene tree, without scale.
Pose relativePose(const SceneObject& parent, const SceneObject& child);
Vec3 absScale(const SceneObject& o);
/// Where a collider's shape sits in its object's frame.
Pose shapeLocal(const Collider& c, Vec3 scale, Vec3 offset);

}  // namespace detail
}  // namespace mp
