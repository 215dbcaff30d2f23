/*
 * Turns a body's settings and colliders into plain values, then into a Bullet rigid body. describe
 * gathers the solid shapes, their poses and the centre of mass; buildBody shifts the shapes so
 * that this centre is Bullet's origin, sets mass and flags, and places the body where the object
 * already is. The shapes are held as raw pointers and must outlive the body's use of them.
 */
#include "engine/physics/body_build.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace mp {

namespace {
/// Sleep below these speeds (m/s, rad/s) held for Bullet's deactivation time (2 s).
/// Bullet's own defaults (0.8, 1.0) would freeze a slowly rolling vehicle.
constexpr float kSleepLinearSpeed = 0.05f;
constexpr float kSleepAngularSpeed = 0.05f;
/// Inertia radius of a body without colliders, metres.
constexpr float kBareInertiaRadius = 0.5f;
constexpr Quat kIdentity{1, 0, 0, 0};
}  // namespace

detail::BodyDescription Rigidbody::describe(const std::vector<Collider*>& colliders) const {
  detail::BodyDescription d;
  const SceneObject& o = object();
  for (auto* c : colliders) {
    // The three lists below grow together for each collider that passes, so one index fits solids,
    // shapes and locals alike.
    if (!c || c->owner_ != this || c->isTrigger_ || !c->shape_.shape) continue;
    Vec3 scale = detail::absScale(c->object());
    d.solids.push_back(c);
    d.shapes.push_back(c->shape_.shape.get());
    d.locals.push_back(detail::relativePose(o, c->object()) * detail::shapeLocal(*c, scale, c->shape_.offset));
  }

  // Centre of mass: as set, or the volume-weighted centre of the shapes.
  d.centerOfMass = centerOfMass_;
  if (automaticCenterOfMass_) {
    Vec3 com(0);
    float total = 0;
    for (size_t i = 0; i < d.solids.size(); ++i) {
      btVector3 lo, hi;
      d.shapes[i]->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 e = hi - lo;
      // The box around the shape stands in for its volume, so a sphere of radius 0.5 weighs as 1,
      // not 0.52. The floor keeps a flat shape from a weight of zero.
      float volume = std::max(e.x() * e.y() * e.z(), 1e-6f);
      com += d.locals[i].position * volume;
      total += volume;
    }
    // Volumes 1 at x = 0 and 3 at x = 4 give x = 3. With no solids the centre is the object's
    // origin.
    if (total > 0) com /= total;
    d.centerOfMass = com;
  }

  d.kinematic = isKinematic_;
  d.mass = isKinematic_ ? 0.0f : mass_;
  d.useGravity = useGravity_;
  if (!automaticInertiaTensor_) d.inertia = inertiaTensor_;
  d.linearDamping = detail::dampingFromDrag(drag_, Clock::kFixedDeltaTime);
  d.angularDamping = detail::dampingFromDrag(angularDrag_, Clock::kFixedDeltaTime);
  d.friction = friction_;
  return d;
}

namespace detail {

std::unique_ptr<btCompoundShape> buildBody(const BodyDescription& d, const Pose& objectPose,
                                           const std::optional<CarriedMotion>& carried,
                                           std::unique_ptr<btRigidBody>& body) {
  const Vec3 com = d.centerOfMass;

  // One solid at the centre of mass with no rotation needs no compound.
  btCollisionShape* shape = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  // The size test comes first, so locals[0] exists; w is compared by magnitude since q and -q are
  // the same rotation. A body with no solids gets an empty compound.
  bool direct = d.shapes.size() == 1 && glm::length(d.locals[0].position - com) < 1e-6f &&
                std::abs(std::abs(d.locals[0].rotation.w) - 1.0f) < 1e-6f;
  if (direct) {
    shape = d.shapes[0];
  } else {
    compound = std::make_unique<btCompoundShape>(true, int(d.shapes.size()));
    for (size_t i = 0; i < d.shapes.size(); ++i)
      compound->addChildShape(toBt(Pose{d.locals[i].position - com, d.locals[i].rotation}),
                              d.shapes[i]);
    shape = compound.get();
  }

  btVector3 inertia(0, 0, 0);
  // A kinematic body keeps zero inertia. Without shapes a solid sphere's 0.4 m r^2 is used: 1000
  // kg gives 0.4 * 1000 * 0.25 = 100.
  if (!d.kinematic) {
    if (d.inertia.x > 0 && d.inertia.y > 0 && d.inertia.z > 0) inertia = toBt(d.inertia);
    else if (d.shapes.empty()) inertia.setValue(1, 1, 1), inertia *= 0.4f * d.mass * kBareInertiaRadius * kBareInertiaRadius;
    else shape->calculateLocalInertia(d.mass, inertia);
  }
  if (!body) {
    btRigidBody::btRigidBodyConstructionInfo info(d.mass, nullptr, shape, inertia);
    body = std::make_unique<btRigidBody>(info);
  } else {
    body->setCollisionShape(shape);
    body->setMassProps(d.mass, inertia);
  }
  btRigidBody& b = *body;
  // Read after the mass is set, because Bullet sets or clears the static flag from the mass; flags
  // copied earlier would undo that.
  int flags = b.getCollisionFlags();
  if (d.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  else flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
  b.setCollisionFlags(flags);
  b.setFlags(d.useGravity ? (b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (b.getFlags() | BT_DISABLE_WORLD_GRAVITY));
  b.setDamping(d.linearDamping, d.angularDamping);
  b.setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
  b.setFriction(d.friction);

  // Keep the object where it is; the body's origin is its centre of mass.
  Pose bodyPose = objectPose * Pose{com, kIdentity};
  b.setWorldTransform(toBt(bodyPose));
  // Bullet derives a kinematic body's velocity from the step between this transform and the world
  // one, so a stale value would read as a sudden jump.
  b.setInterpolationWorldTransform(toBt(bodyPose));
  // Turning at (0, 2, 0) rad/s with the centre moved by (1, 0, 0) in world axes adds (0, 0, -2)
  // m/s.
  if (carried && !d.kinematic) {
    // The same motion about the new centre: v' = v + w x (r_new - r_old).
    Vec3 linear = carried->linear + glm::cross(carried->angular, objectPose.rotation * (com - carried->builtCenterOfMass));
    b.setLinearVelocity(toBt(linear));
    b.setAngularVelocity(toBt(carried->angular));
  } else {
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
  }
  b.setInterpolationLinearVelocity(b.getLinearVelocity());
  b.setInterpolationAngularVelocity(b.getAngularVelocity());
  return compound;
}

}  // namespace detail
}  // namespace mp
