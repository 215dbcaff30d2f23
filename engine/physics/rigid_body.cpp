/*
 * Holds a body's settings and passes its state and forces to a Bullet body while one exists.
 * Setters either write through to Bullet at once (damping, friction), raise needsRebuild_ so the
 * world picks the change up later (mass, gravity, centre of mass, inertia), or have the world
 * rebuild immediately (kinematic). With no Bullet body, poses come from the scene object,
 * velocities read zero and forces are dropped. Kinematic moves are parked as pending targets for
 * the next step, while dynamic ones go through the object's pose.
 */
#include "engine/physics/rigid_body.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"

namespace mp {

using detail::toBt;
using detail::toVec;

Rigidbody::Rigidbody() { proxy_.body = this; }

// The world's list holds raw pointers, so a body destroyed while still a member must leave it
// here.
Rigidbody::~Rigidbody() {
  if (world_) world_->removeBody(*this);
}

void Rigidbody::registerType() {
  TypeRegistry::global()
      .add<Rigidbody>("Rigidbody")
      .single()
      .field("mass", &Rigidbody::mass_)
      .rule("mass",
            [](const Rigidbody& b) -> std::optional<std::string> {
              // A mass of 0 passes on a kinematic body but is reported on a dynamic one, as is
              // NaN.
              if (b.isKinematic_ || b.mass_ > 0) return std::nullopt;
              return fmt::format("mass {} must be above 0 on a body that is not kinematic", b.mass_);
            })
      .field("drag", &Rigidbody::drag_).atLeast(0)
      .field("angularDrag", &Rigidbody::angularDrag_).atLeast(0)
      .field("useGravity", &Rigidbody::useGravity_)
      .field("isKinematic", &Rigidbody::isKinematic_)
      .field("interpolate", &Rigidbody::interpolate_)
      .field("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass_)
      .field("centerOfMass", &Rigidbody::centerOfMass_)
      .field("dragArea", &Rigidbody::dragArea_).atLeast(0)
      .field("automaticInertiaTensor", &Rigidbody::automaticInertiaTensor_)
      .field("inertiaTensor", &Rigidbody::inertiaTensor_).above(0)
      .field("startAsleep", &Rigidbody::startAsleep_)
      .field("friction", &Rigidbody::friction_).atLeast(0)
      .field("sleepDelay", &Rigidbody::sleepDelay_).atLeast(0);
}

void Rigidbody::onEnable() {
  if (world_) return;
  // With no physics world in the engine, world_ stays null and the body remains inert.
  if (auto* w = engine().system<PhysicsWorld>()) w->addBody(*this);
}

void Rigidbody::onDisable() {
  if (world_) world_->removeBody(*this);
}

void Rigidbody::setMass(float kg) {
  // Negated so that NaN is refused along with zero and negative values.
  if (!(kg > 0)) {
    Log::warnf("Rigidbody on \"{}\": mass {} must be above 0; kept {}", object().path(), kg, mass_);
    return;
  }
  mass_ = kg;
  needsRebuild_ = true;
}

void Rigidbody::setDrag(float d) {
  drag_ = std::max(d, 0.0f);
  // Bullet sets both dampings in one call, so the current angular one is handed back unchanged.
  // The conversion assumes the fixed step length.
  if (body_) body_->setDamping(detail::dampingFromDrag(drag_, Clock::kFixedDeltaTime), body_->getAngularDamping());
}

void Rigidbody::setFriction(float f) {
  friction_ = std::max(f, 0.0f);
  if (body_) body_->setFriction(friction_);
}

void Rigidbody::setAngularDrag(float d) {
  angularDrag_ = std::max(d, 0.0f);
  if (body_)
    body_->setDamping(body_->getLinearDamping(), detail::dampingFromDrag(angularDrag_, Clock::kFixedDeltaTime));
}

void Rigidbody::setUseGravity(bool on) {
  if (useGravity_ == on) return;
  useGravity_ = on;
  needsRebuild_ = true;
}

void Rigidbody::setKinematic(bool on) {
  if (isKinematic_ == on) return;
  isKinematic_ = on;
  // A target parked under the old mode must not be carried out after a later switch back.
  hasPendingPosition_ = hasPendingRotation_ = false;
  // Pair filtering depends on it: the body re-enters the world.
  if (world_) world_->rebuildBody(*this);
}

void Rigidbody::setInterpolate(bool on) { interpolate_ = on; }

void Rigidbody::setCenterOfMass(Vec3 local) {
  automaticCenterOfMass_ = false;
  centerOfMass_ = local;
  needsRebuild_ = true;
}

void Rigidbody::resetCenterOfMass() {
  automaticCenterOfMass_ = true;
  needsRebuild_ = true;
}

Vec3 Rigidbody::inertiaTensor() const {
  if (body_ && !isKinematic_) {
    btVector3 inv = body_->getInvInertiaDiagLocal();
    // Bullet stores inverses: 0.0005 reads back as 2000 kg m^2. An inverse of 0 means the axis
    // cannot be turned, and reads as 0 instead of dividing by zero.
    auto moment = [](btScalar i) { return i > 0 ? float(1 / i) : 0.0f; };
    return {moment(inv.x()), moment(inv.y()), moment(inv.z())};
  }
  return inertiaTensor_;
}

void Rigidbody::setInertiaTensor(Vec3 moments) {
  if (!(moments.x > 0 && moments.y > 0 && moments.z > 0)) {
    Log::warnf("Rigidbody on \"{}\": inertia tensor [{}, {}, {}] must be above 0 on every axis; kept", object().path(),
               moments.x, moments.y, moments.z);
    return;
  }
  automaticInertiaTensor_ = false;
  inertiaTensor_ = moments;
  needsRebuild_ = true;
}

void Rigidbody::resetInertiaTensor() {
  automaticInertiaTensor_ = true;
  needsRebuild_ = true;
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (body_) return toVec(body_->getCenterOfMassPosition());
  return object().transformPoint(centerOfMass_);
}

Vec3 Rigidbody::velocity() const { return body_ ? toVec(body_->getLinearVelocity()) : Vec3(0); }

void Rigidbody::setVelocity(Vec3 v) {
  if (!body_) return;
  body_->setLinearVelocity(toBt(v));
  // Bullet does not wake a body when its velocity is set. A zero velocity leaves a sleeping body
  // asleep.
  if (glm::length(v) > 0) body_->activate(true);
}

Vec3 Rigidbody::angularVelocity() const { return body_ ? toVec(body_->getAngularVelocity()) : Vec3(0); }

void Rigidbody::setAngularVelocity(Vec3 w) {
  if (!body_) return;
  body_->setAngularVelocity(toBt(w));
  if (glm::length(w) > 0) body_->activate(true);
}

Vec3 Rigidbody::pointVelocity(Vec3 p) const {
  if (!body_) return Vec3(0);
  // Bullet takes the offset from the centre of mass in world axes and returns v + w x r: v
  // (0,0,10), w (0,1,0) and offset (1,0,0) give (0,0,9).
  return toVec(body_->getVelocityInLocalPoint(toBt(p) - body_->getCenterOfMassPosition()));
}

Vec3 Rigidbody::position() const {
  if (!body_) return object().position();
  // Bullet's frame sits at the centre of mass, so the object's origin lies at minus that offset: a
  // centre at (0,0.5,0) and an unrotated Bullet body at height 2 put the object at 1.5. The
  // applied value is used because centerOfMass_ may have changed since the body was built.
  return detail::toPose(body_->getWorldTransform()).apply(-appliedCenterOfMass_);
}

Quat Rigidbody::rotation() const {
  if (!body_) return object().rotation();
  return detail::toPose(body_->getWorldTransform()).rotation;
}

bool Rigidbody::isSleeping() const { return body_ && !isKinematic_ && !body_->isActive(); }

void Rigidbody::sleep() {
  if (!body_ || isKinematic_) return;
  // Cleared first, so the body does not resume its old motion when it wakes.
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
  if (body_) body_->activate(true);
}

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
  if (!body_ || isKinematic_) return;
  // Bullet does not integrate sleeping bodies, so wake it first; even a zero force wakes it.
  body_->activate(true);
  switch (mode) {
    case ForceMode::Force: body_->applyCentralForce(toBt(f)); break;
    // Bullet divides by the mass again, so it cancels out: 3 m/s^2 on 1200 kg is applied as 3600
    // N.
    case ForceMode::Acceleration: body_->applyCentralForce(toBt(f * mass_)); break;
    case ForceMode::Impulse: body_->applyCentralImpulse(toBt(f)); break;
    case ForceMode::VelocityChange: body_->applyCentralImpulse(toBt(f * mass_)); break;
  }
}

void Rigidbody::addRelativeForce(Vec3 f, ForceMode mode) { addForce(rotation() * f, mode); }

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
  if (!body_ || isKinematic_) return;
  body_->activate(true);
  switch (mode) {
    case ForceMode::Force: body_->applyTorque(toBt(t)); break;
    case ForceMode::Impulse: body_->applyTorqueImpulse(toBt(t)); break;
    // Angular acceleration and velocity change scale by the inertia, not the mass.
    case ForceMode::Acceleration:
      // Inverting the world inverse inertia gives the tensor that turns an angular acceleration
      // into a torque.
      body_->applyTorque(body_->getInvInertiaTensorWorld().inverse() * toBt(t));
      break;
    case ForceMode::VelocityChange:
      body_->setAngularVelocity(body_->getAngularVelocity() + toBt(t));
      break;
  }
}

void Rigidbody::addForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
  if (!body_ || isKinematic_) return;
  body_->activate(true);
  // Bullet expects the lever arm from the centre of mass, not a world point.
  btVector3 rel = toBt(p) - body_->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: body_->applyForce(toBt(f), rel); break;
    case ForceMode::Acceleration: body_->applyForce(toBt(f * mass_), rel); break;
    case ForceMode::Impulse: body_->applyImpulse(toBt(f), rel); break;
    case ForceMode::VelocityChange: body_->applyImpulse(toBt(f * mass_), rel); break;
  }
}

void Rigidbody::movePosition(Vec3 p) {
  if (!isKinematic_) {
    object().setPosition(p);  // a dynamic body jumps
    return;
  }
  pendingPosition_ = p;
  // Position and rotation have separate flags, so either can move alone; a later call before the
  // step replaces the target.
  hasPendingPosition_ = true;
}

void Rigidbody::moveRotation(Quat q) {
  if (!isKinematic_) {
    object().setRotation(q);
    return;
  }
  pendingRotation_ = glm::normalize(q);
  hasPendingRotation_ = true;
}

}  // namespace mp
