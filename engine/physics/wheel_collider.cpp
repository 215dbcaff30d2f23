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
/// Below this ground speed, m/s, slips are measured against it instead.
constexpr float kSlipMinSpeed = 1.0f;
/// Below this ground speed, m/s, the sideways cap blends to the peak grip.
constexpr float kStaticSpeed = 1.5f;
/// Share of a wheel's extra spin kept per step once it grips again (0..1).
constexpr float kSpinRecovery = 0.5f;
/// Slowest ground speed, m/s, at which a wheel climbs a step (so one at rest still rises).
constexpr float kClimbMinSpeed = 0.5f;
/// Spin lost per second by an airborne wheel through bearing friction, 1/s.
constexpr float kFreeSpinDamping = 0.5f;
constexpr float kTwoPi = 6.28318530718f;

/// A slip curve as a share of its peak: linear up to the peak slip, then
/// falling towards `falloff` (half way there at twice the peak slip).
float curveShare(float slip, float peakSlip, float falloff) {
  if (!(peakSlip > 0)) return 1;
  if (slip <= peakSlip) return slip / peakSlip;
  return falloff + (1 - falloff) * peakSlip / slip;
}
}  // namespace

void WheelCollider::registerType() {
  TypeRegistry::global()
      .add<WheelCollider>("WheelCollider")
      .field("radius", &WheelCollider::radius_).atLeast(0)
      .field("suspensionDistance", &WheelCollider::suspensionDistance_).atLeast(0)
      .field("spring", &WheelCollider::spring_).atLeast(0)
      .field("damper", &WheelCollider::damper_).atLeast(0)
      .field("reboundDamper", &WheelCollider::reboundDamper_)
      .field("preload", &WheelCollider::preload_).atLeast(0)
      .field("bumpStopLength", &WheelCollider::bumpStopLength_).above(0)
      .field("bumpStop", &WheelCollider::bumpStop_).atLeast(0)
      .field("antiRollWheel", &WheelCollider::antiRollWheel_)
      .field("antiRollStiffness", &WheelCollider::antiRollStiffness_).atLeast(0)
      .field("forwardFriction", &WheelCollider::forwardFriction_).atLeast(0)
      .field("forwardStiffness", &WheelCollider::forwardStiffness_).above(0)
      .field("forwardFalloff", &WheelCollider::forwardFalloff_).range(0, 1)
      .field("sidewaysFriction", &WheelCollider::sidewaysFriction_).atLeast(0)
      .field("sidewaysStiffness", &WheelCollider::sidewaysStiffness_).above(0)
      .field("sidewaysFalloff", &WheelCollider::sidewaysFalloff_).range(0, 1)
      .field("ratedLoad", &WheelCollider::ratedLoad_).above(0)
      .field("loadSensitivity", &WheelCollider::loadSensitivity_).range(0, 0.5)
      .field("rollingResistance", &WheelCollider::rollingResistance_).atLeast(0)
      .field("abs", &WheelCollider::abs_)
      .field("handbrakeTorque", &WheelCollider::handbrakeTorque_).atLeast(0)
      .field("reverseSpeedLimit", &WheelCollider::reverseSpeedLimit_).atLeast(0)
      .field("mass", &WheelCollider::mass_).above(0)
      .field("center", &WheelCollider::center_)
      .runtime("motorTorque", &WheelCollider::motorTorque_)
      .runtime("brakeTorque", &WheelCollider::brakeTorque_)
      .runtime("steerAngle", &WheelCollider::steerAngle_)
      .runtime("handbrake", &WheelCollider::handbrake_)
      .runtime("rpm", &WheelCollider::rpm_);
}

void WheelCollider::onEnable() {
  if (world_) return;
  if (auto* w = engine().system<PhysicsWorld>()) w->addWheel(*this);
}

void WheelCollider::onDisable() {
  if (world_) world_->removeWheel(*this);
}

void WheelCollider::onParentChanged() {
  bodyVersion_ = 0;
  if (world_) world_->markWheelMoved();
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

void WheelCollider::setHandbrake(bool on) {
  if (on != handbrake_) inputChanged_ = true;
  handbrake_ = on;
}

Rigidbody* WheelCollider::attachedRigidbody() const {
  if (!world_) return nullptr;
  // Looked up again only when bodies came or went or the wheel moved in the tree.
  if (bodyVersion_ != world_->bodyVersion_) {
    Rigidbody* found = nullptr;
    for (const SceneObject* o = &object(); o && !found; o = o->parent())
      for (auto& comp : o->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->inWorld()) {
          found = rb;
          break;
        }
    body_ = Ref<Rigidbody>(found);
    bodyVersion_ = world_->bodyVersion_;
  }
  Rigidbody* rb = body_.get();
  return rb && rb->inWorld() ? rb : nullptr;
}

Rigidbody* WheelCollider::placeSuspension(Rigidbody* rb) {
  previousCompression_ = compression_;
  if (!rb || !rb->body_ || !(radius_ > 0)) {
    landSuspension(nullptr);
    return nullptr;
  }
  // The wheel's frame rides on the body's physics pose, not on a drawn (interpolated) one.
  detail::Pose body = detail::toPose(rb->body_->getWorldTransform()) * detail::Pose{-rb->appliedCenterOfMass_, {1, 0, 0, 0}};
  const SceneObject& bo = rb->object();
  // A wheel right under its body object (the usual build) has its pose in the body's frame already.
  Vec3 relPos;
  Quat relRot;
  const SceneObject& wo = object();
  if (wo.parent() == &bo && !bo.parent() && bo.localScale() == Vec3(1)) {
    relPos = wo.localPosition();
    relRot = wo.localRotation();
  } else {
    Quat inv = glm::inverse(bo.rotation());
    relPos = inv * (wo.position() - bo.position());
    relRot = glm::normalize(inv * wo.rotation());
  }
  Quat wheelRot = body.rotation * relRot;
  up_ = wheelRot * kUp;
  forward_ = wheelRot * kForward;
  hardPoint_ = body.apply(relPos) + wheelRot * center_;
  return rb;
}

void WheelCollider::landSuspension(const RaycastHit* h) {
  bool was = grounded_;
  if (h) {
    previousHit_ = was ? hit_.point : h->point;
    grounded_ = true;
    compression_ = reach() - h->distance;
    ground_ = h->collider;
    hit_.point = h->point;
    hit_.normal = h->normal;
  } else {
    grounded_ = false;
    compression_ = 0;
    stepLag_ = 0;
    ground_.reset();
  }
}

void WheelCollider::computeLoad(float dt) {
  if (!grounded_) {
    load_ = 0;
    return;
  }
  // A round tyre meets a step before its centre reaches it and climbs it over
  // d = sqrt(2 r h - h^2) of travel (h the height still to climb): the ray's
  // sudden rise in ground height is taken in at that pace, not in one step.
  float rise = hit_.point.y - previousHit_.y;
  stepLag_ = std::max(0.0f, stepLag_ + rise);
  if (stepLag_ > 0) {
    float moved = std::max(glm::length(Vec3(hit_.point.x - previousHit_.x, 0, hit_.point.z - previousHit_.z)), kClimbMinSpeed * dt);
    float climb = std::sqrt(std::max(2 * radius_ * stepLag_ - stepLag_ * stepLag_, 1e-8f));
    stepLag_ -= stepLag_ * std::min(1.0f, moved / climb);
    compression_ = std::max(compression_ - stepLag_, 0.0f);
  }
  float rate = (compression_ - previousCompression_) / dt;
  float load = std::max(preload_, 0.0f) + spring_ * compression_ + (rate > 0 ? damper_ : reboundDamper()) * rate;
  float length = std::max(bumpStopLength_, 1e-3f);
  float into = compression_ - (suspensionDistance_ - length);
  if (into > 0 && bumpStop_ > 0) load += bumpStop_ * into * into / (2 * length);
  load_ = load;
}

float WheelCollider::gripScale() const {
  if (!(loadSensitivity_ > 0) || !(ratedLoad_ > 0) || !(load_ > 0)) return 1;
  return std::pow(load_ / ratedLoad_, -std::min(loadSensitivity_, 0.9f));
}

void WheelCollider::applyForces(Rigidbody& rb, float dt, Vec3 gravity) {
  btRigidBody& b = *rb.body_;
  if (inputChanged_ || motorTorque_ != 0) b.activate(true);
  inputChanged_ = false;
  float inertia = 0.5f * std::max(mass_, 0.01f) * radius_ * radius_;
  float handbrakeForce = handbrake_ ? std::max(handbrakeTorque_, 0.0f) / radius_ : 0.0f;

  if (!grounded_ || !b.isActive() || rb.isKinematic()) {
    if (!grounded_) {
      // Free spin: motor and brakes act on the wheel alone.
      locked_ = false;
      omega_ += motorTorque_ / inertia * dt;
      float stop = (brakeTorque_ / radius_ + handbrakeForce) * radius_ / inertia * dt;
      omega_ = std::abs(omega_) <= stop ? 0.0f : omega_ - std::copysign(stop, omega_);
      omega_ *= std::max(0.0f, 1.0f - kFreeSpinDamping * dt);
      hit_.force = hit_.forwardForce = hit_.sidewaysForce = 0;
    }
    rpm_ = omega_ * 60.0f / kTwoPi;
    spinAngle_ = std::fmod(spinAngle_ + glm::degrees(omega_ * dt), 360.0f);
    return;
  }
  float load = load_;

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
  float groundSpeed = std::sqrt(vLong * vLong + vLat * vLat);

  // This wheel's share of what the body's wheels must do together: by load.
  auto shareOf = [&](float total, int count) {
    return total > 0 ? load / total : 1.0f / float(std::max(count, 1));
  };
  float share = shareOf(rb.wheelLoad_, rb.groundedWheels_);
  float brakeShare = shareOf(rb.brakedLoad_, rb.brakedWheels_);
  float mLong = 1.0f / b.computeImpulseDenominator(toBt(p), toBt(fwd));
  float mLat = 1.0f / b.computeImpulseDenominator(toBt(p), toBt(side));
  // What the tyres hold against besides the speed: gravity, and the springs'
  // push along the ground when the body leans (on a slope it leans a little more).
  Vec3 held = gravity * rb.mass() + rb.suspensionPush_;

  // Peak grips at this load.
  float scale = gripScale();
  float gripX = std::max(forwardFriction_, 0.0f) * scale * load;
  float gripY = std::max(sidewaysFriction_, 0.0f) * scale * load;
  float peakSlipX = forwardStiffness_ > 0 ? std::max(forwardFriction_, 0.0f) / forwardStiffness_ : 0.0f;
  float peakSlipY = sidewaysStiffness_ > 0 ? std::max(sidewaysFriction_, 0.0f) / sidewaysStiffness_ : 0.0f;
  float falloffX = std::clamp(forwardFalloff_, 0.0f, 1.0f);
  float falloffY = std::clamp(sidewaysFalloff_, 0.0f, 1.0f);

  // A tyre spinning past its peak slip grips less both ways.
  float slipSpeed = std::max(std::abs(vLong), kSlipMinSpeed);
  float spinSlip = std::abs(omega_ * radius_ - vLong) / slipSpeed;
  float spinShare = spinSlip > peakSlipX ? curveShare(spinSlip, peakSlipX, falloffX) : 1.0f;
  gripX *= spinShare;

  // Along: drive, plus the brake or rolling resistance as a velocity target.
  float drive = motorTorque_ / radius_;
  if (drive < 0 && reverseSpeedLimit_ > 0) {
    // The force that brings the rolling speed to -limit within the step, between the
    // full backward pull and as much engine braking.
    float target = ((-reverseSpeedLimit_ - vLong) / dt) * mLong * share - glm::dot(held, fwd) * share;
    drive = std::clamp(target, drive, -drive);
  }
  float brake = brakeTorque_ / radius_ + handbrakeForce;
  float rolling = std::max(rollingResistance_, 0.0f) * load;
  float fx = drive;
  float stopX = 0;  // the force that would stop the rolling within the step
  if (brake > 0) {
    stopX = -(vLong / dt) * mLong * brakeShare - glm::dot(held, fwd) * brakeShare;
    fx += std::clamp(stopX - drive, -(brake + rolling), brake + rolling);
  } else {
    stopX = -(vLong / dt) * mLong * share;
    fx += std::clamp(stopX, -rolling, rolling);
  }

  // Across: cancel the sliding, up to what the slip curve gives at this slip angle.
  float stopY = -(vLat / dt) * mLat * share - glm::dot(held, side) * share;
  float slipAngle = std::abs(vLat) / slipSpeed;
  float curveY = curveShare(slipAngle, peakSlipY, falloffY);
  float hold = std::clamp(1.0f - groundSpeed / kStaticSpeed, 0.0f, 1.0f);
  float capY = gripY * spinShare * std::max(curveY, hold);
  float fy = std::clamp(stopY, -capY, capY);

  // What the grip leaves along the rolling direction once the side force is served.
  float ey = gripY > 0 ? std::min(std::abs(fy) / gripY, 1.0f) : 1.0f;
  float roomX = gripX * std::sqrt(1 - ey * ey);
  float lockingForce = abs_ ? handbrakeForce : brake;
  bool spinning = false;
  locked_ = brake > 0 && lockingForce > roomX && std::abs(fx) > roomX && std::abs(vLong) > 0.05f;
  if (locked_) {
    // A locked tyre slides against its ground velocity, at the sliding grip.
    float slide = falloffX * std::max(forwardFriction_, 0.0f) * scale * load;
    fx = groundSpeed > 1e-4f ? -slide * vLong / groundSpeed : 0.0f;
    fy = groundSpeed > 1e-4f ? -slide * vLat / groundSpeed : 0.0f;
    if (std::abs(stopX) < std::abs(fx)) fx = stopX;
    if (std::abs(stopY) < std::abs(fy)) fy = stopY;
  } else if (std::abs(fx) > roomX) {
    spinning = motorTorque_ != 0 && std::abs(drive) > roomX;
    fx = std::copysign(roomX, fx);
  }

  // Spin: rolling, plus what a saturated drive adds, or held by a locking brake.
  float rollingOmega = vLong / radius_;
  float extra = omega_ - rollingOmega;
  if (locked_) {
    extra = -rollingOmega;
  } else if (spinning) {
    extra += (drive - fx) * radius_ / inertia * dt;
  } else {
    extra *= kSpinRecovery;
  }
  omega_ = rollingOmega + extra;

  Vec3 suspension = up_ * load;
  Vec3 tyre = fwd * fx + side * fy;
  b.applyForce(toBt(suspension), toBt(hardPoint_ - com));
  b.applyForce(toBt(tyre), toBt(p - com));
  if (groundBody && !groundBody->isKinematic()) groundBody->addForceAtPosition(-(suspension + tyre), p);

  hit_.force = load;
  hit_.forwardForce = fx;
  hit_.sidewaysForce = fy;
  hit_.forwardDir = fwd;
  hit_.sidewaysDir = side;
  // In grip the tyre's slip follows its curve; past it, the wheel's spin tells.
  bool slipping = locked_ || spinning || std::abs(extra * radius_) > 1e-3f;
  float gripSlip = gripX > 0 ? fx / gripX * peakSlipX : 0.0f;
  hit_.forwardSlip = slipping ? (omega_ * radius_ - vLong) / slipSpeed : gripSlip;
  hit_.sidewaysSlip = vLat / slipSpeed;
  rpm_ = omega_ * 60.0f / kTwoPi;
  spinAngle_ = std::fmod(spinAngle_ + glm::degrees(omega_ * dt), 360.0f);
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  const SceneObject& o = object();
  // On the wheel's object as drawn: it rides on its body's drawn (interpolated or not) pose,
  // so wheel and body agree on screen.
  Quat frame = o.rotation();
  Vec3 top = o.position() + frame * center_;
  // Past the bump stop the drawn wheel rises above its top rather than sink into the ground.
  float travel = std::max(suspensionDistance_, 0.0f);
  if (grounded_) travel = std::min(travel - compression_, travel);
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
