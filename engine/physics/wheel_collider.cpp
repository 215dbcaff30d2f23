#include "engine/physics/wheel_collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace mp {

using detail::toBt;
using detail::toVec;

namespace {
/// Rolling resistance, newtons per newton of load: coasting vehicles come to rest.
constexpr float kRollingResistance = 0.015f;
/// Past full compression the bump stop is this many times stiffer than the spring.
constexpr float kBumpStopFactor = 10.0f;
/// Below this ground speed, m/s, slips are measured against it instead.
constexpr float kSlipMinSpeed = 1.0f;
/// Share of a wheel's extra spin kept per step once it grips again (0..1).
constexpr float kSpinRecovery = 0.5f;
/// Spin lost per second by an airborne wheel through bearing friction, 1/s.
constexpr float kFreeSpinDamping = 0.5f;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

void WheelCollider::registerType() {
  TypeRegistry::global()
      .add<WheelCollider>("WheelCollider")
      .field("radius", &WheelCollider::radius_).atLeast(0)
      .field("suspensionDistance", &WheelCollider::suspensionDistance_).atLeast(0)
      .field("spring", &WheelCollider::spring_).atLeast(0)
      .field("damper", &WheelCollider::damper_).atLeast(0)
      .field("forwardFriction", &WheelCollider::forwardFriction_)
      .field("sidewaysFriction", &WheelCollider::sidewaysFriction_)
      .field("mass", &WheelCollider::mass_).above(0)
      .field("center", &WheelCollider::center_)
      .runtime("motorTorque", &WheelCollider::motorTorque_)
      .runtime("brakeTorque", &WheelCollider::brakeTorque_)
      .runtime("steerAngle", &WheelCollider::steerAngle_)
      .runtime("rpm", &WheelCollider::rpm_);
}

void WheelCollider::onEnable() {
  if (world_) return;
  if (auto* w = engine().system<PhysicsWorld>()) w->addWheel(*this);
}

void WheelCollider::onDisable() {
  if (world_) world_->removeWheel(*this);
}

void WheelCollider::setMotorTorque(float nm) {
  if (nm != motorTorque_) inputChanged_ = true;
  motorTorque_ = nm;
}

void WheelCollider::setBrakeTorque(float nm) {
  nm = std::max(nm, 0.0f);
  if (nm != brakeTorque_) inputChanged_ = true;
  brakeTorque_ = nm;
}

void WheelCollider::setSteerAngle(float degrees) {
  if (degrees != steerAngle_) inputChanged_ = true;
  steerAngle_ = degrees;
}

Rigidbody* WheelCollider::attachedRigidbody() const {
  if (!world_) return nullptr;
  for (const SceneObject* o = &object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->inWorld()) return rb;
  return nullptr;
}

Rigidbody* WheelCollider::castSuspension(PhysicsWorld& world, float) {
  Rigidbody* rb = attachedRigidbody();
  previousCompression_ = compression_;
  if (!rb || !rb->body_ || !(radius_ > 0)) {
    grounded_ = false;
    compression_ = 0;
    ground_.reset();
    return nullptr;
  }
  // The wheel's frame rides on the body's physics pose, not on a drawn (interpolated) one.
  detail::Pose body = detail::toPose(rb->body_->getWorldTransform()) * detail::Pose{-rb->appliedCenterOfMass_, {1, 0, 0, 0}};
  const SceneObject& bo = rb->object();
  Quat inv = glm::inverse(bo.rotation());
  Vec3 relPos = inv * (object().position() - bo.position());
  Quat relRot = glm::normalize(inv * object().rotation());
  Quat wheelRot = body.rotation * relRot;
  up_ = wheelRot * kUp;
  forward_ = wheelRot * kForward;
  hardPoint_ = body.apply(relPos) + wheelRot * center_;

  float reach = std::max(suspensionDistance_, 0.0f) + radius_;
  uint32_t mask = 0;
  for (int l = 0; l < PhysicsWorld::kLayerCount; ++l)
    if (world.layersCollide(bo.layer(), l)) mask |= 1u << l;
  RaycastHit h;
  if (world.castRay(hardPoint_, -up_, reach, mask, false, rb, h)) {
    grounded_ = true;
    compression_ = reach - h.distance;
    ground_ = h.collider;
    hit_.point = h.point;
    hit_.normal = h.normal;
  } else {
    grounded_ = false;
    compression_ = 0;
    ground_.reset();
  }
  return rb;
}

void WheelCollider::applyForces(Rigidbody& rb, float dt, Vec3 gravity) {
  btRigidBody& b = *rb.body_;
  if (inputChanged_ || motorTorque_ != 0) b.activate(true);
  inputChanged_ = false;
  float inertia = 0.5f * std::max(mass_, 0.01f) * radius_ * radius_;

  if (!grounded_ || !b.isActive() || rb.isKinematic()) {
    if (!grounded_) {
      // Free spin: motor and brake act on the wheel alone.
      omega_ += motorTorque_ / inertia * dt;
      float stop = brakeTorque_ / inertia * dt;
      omega_ = std::abs(omega_) <= stop ? 0.0f : omega_ - std::copysign(stop, omega_);
      omega_ *= std::max(0.0f, 1.0f - kFreeSpinDamping * dt);
      hit_.force = 0;
    }
    rpm_ = omega_ * 60.0f / kTwoPi;
    spinAngle_ = std::fmod(spinAngle_ + glm::degrees(omega_ * dt), 360.0f);
    return;
  }

  // Suspension load: spring on compression, damper on its rate, bump stop past the travel.
  float rate = (compression_ - previousCompression_) / dt;
  float load = spring_ * compression_ + damper_ * rate;
  float over = compression_ - suspensionDistance_;
  if (over > 0) load += kBumpStopFactor * spring_ * over;
  load = std::max(load, 0.0f);

  // Tyre frame on the ground plane.
  Vec3 n = hit_.normal;
  Vec3 steered = glm::angleAxis(glm::radians(steerAngle_), up_) * forward_;
  Vec3 fwd = steered - n * glm::dot(steered, n);
  if (glm::length(fwd) < 1e-4f) fwd = forward_;
  fwd = glm::normalize(fwd);
  Vec3 side = glm::normalize(glm::cross(n, fwd));

  Vec3 com = toVec(b.getCenterOfMassPosition());
  Vec3 p = hit_.point;
  Vec3 v = toVec(b.getVelocityInLocalPoint(toBt(p - com)));
  Collider* groundCollider = ground_.get();
  Rigidbody* groundBody = groundCollider ? groundCollider->attachedRigidbody() : nullptr;
  if (groundBody) v -= groundBody->pointVelocity(p);
  float vLong = glm::dot(v, fwd);
  float vLat = glm::dot(v, side);

  // Forces that would cancel the speed along a direction within this step,
  // shared over the wheels that do that work; gravity along it included.
  int grounded = std::max(rb.groundedWheels_, 1);
  int braked = std::max(rb.brakedWheels_, 1);
  float mLong = 1.0f / b.computeImpulseDenominator(toBt(p), toBt(fwd));
  float mLat = 1.0f / b.computeImpulseDenominator(toBt(p), toBt(side));
  float mass = rb.mass();

  float drive = motorTorque_ / radius_;
  float fx = drive;
  if (brakeTorque_ > 0) {
    float need = -(vLong / dt) * mLong / float(braked) - glm::dot(gravity, fwd) * mass / float(braked) - drive;
    float cap = brakeTorque_ / radius_;
    fx += std::clamp(need, -cap, cap);
  } else {
    float need = -(vLong / dt) * mLong / float(grounded);
    float cap = kRollingResistance * load;
    fx += std::clamp(need, -cap, cap);
  }
  float fy = -(vLat / dt) * mLat / float(grounded) - glm::dot(gravity, side) * mass / float(grounded);

  // Grip: the force pair must lie inside the friction ellipse.
  float gripX = std::max(forwardFriction_, 0.0f) * load;
  float gripY = std::max(sidewaysFriction_, 0.0f) * load;
  float ex = gripX > 0 ? fx / gripX : (fx != 0 ? 1e6f : 0.0f);
  float ey = gripY > 0 ? fy / gripY : (fy != 0 ? 1e6f : 0.0f);
  float usage = std::sqrt(ex * ex + ey * ey);
  bool sliding = usage > 1;
  if (sliding) {
    fx /= usage;
    fy /= usage;
  }

  // Spin: rolling, plus what a saturated drive adds, or locked by a saturated brake.
  float rolling = vLong / radius_;
  float extra = omega_ - rolling;
  if (sliding && brakeTorque_ > 0 && brakeTorque_ / radius_ >= gripX) {
    extra = -rolling;
  } else if (sliding && motorTorque_ != 0) {
    extra += (drive - fx) * radius_ / inertia * dt;
  } else {
    extra *= kSpinRecovery;
  }
  omega_ = rolling + extra;

  Vec3 suspension = up_ * load;
  Vec3 tyre = fwd * fx + side * fy;
  b.applyForce(toBt(suspension), toBt(hardPoint_ - com));
  b.applyForce(toBt(tyre), toBt(p - com));
  if (groundBody && !groundBody->isKinematic()) groundBody->addForceAtPosition(-(suspension + tyre), p);

  hit_.force = load;
  hit_.forwardDir = fwd;
  hit_.sidewaysDir = side;
  hit_.forwardSlip = (omega_ * radius_ - vLong) / std::max(std::abs(vLong), kSlipMinSpeed);
  hit_.sidewaysSlip = vLat / std::max(std::abs(vLong), kSlipMinSpeed);
  rpm_ = omega_ * 60.0f / kTwoPi;
  spinAngle_ = std::fmod(spinAngle_ + glm::degrees(omega_ * dt), 360.0f);
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  const SceneObject& o = object();
  Rigidbody* rb = attachedRigidbody();
  // Drawn on the body as drawn (interpolated or not), so wheel and body agree on screen.
  Quat frame = o.rotation();
  Vec3 top = o.position() + frame * center_;
  if (rb) {
    const SceneObject& bo = rb->object();
    Quat inv = glm::inverse(bo.rotation());
    frame = bo.rotation() * glm::normalize(inv * o.rotation());
    top = bo.position() + bo.rotation() * (inv * (o.position() - bo.position())) + frame * center_;
  }
  float travel = std::max(suspensionDistance_, 0.0f);
  if (grounded_) travel = std::clamp(travel - compression_, 0.0f, travel);
  Vec3 up = frame * kUp;
  position = top - up * travel;
  rotation = frame * glm::angleAxis(glm::radians(steerAngle_), kUp) * glm::angleAxis(glm::radians(spinAngle_), kRight);
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
  if (!grounded_ || !world_) return false;
  hit = hit_;
  hit.collider = ground_.get();
  return hit.collider != nullptr;
}

}  // namespace mp
