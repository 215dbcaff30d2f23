#pragma once
// A raycast wheel on its own child object under a rigid body. Every step the
// world casts a ray down the object's up axis from its position (plus center),
// the top of the suspension, over suspensionDistance + radius; on a hit it
// pushes the body up with the suspension load and applies the tyre forces at
// the contact.
//
// Ground: a rise of the ground under the ray (a kerb, a step) is taken in as
// fast as a round tyre of this radius climbs it at the wheel's ground speed,
// so a kerb at walking pace is a gentle jolt and a harder one with speed.
// Suspension (per grounded wheel):
//   load  N = preload + spring * c + damper * c' (bump) or reboundDamper * c'
//             (rebound) + bump stop + anti-roll bar, >= 0; c is the compression
//             from full extension
//   bump stop  progressive over the last bumpStopLength of the travel: its rate
//             rises from 0 to bumpStop at full compression and on past it
//   anti-roll bar  antiRollStiffness * (c - c of antiRollWheel), added to this
//             wheel's load and taken from its partner's
// Tyre (per grounded wheel; "share" is the wheel's load over the load of the
// body's grounded wheels, or of its braked wheels for braking):
//   grip  peak = friction * N * (N / ratedLoad)^-loadSensitivity, per
//         direction; a slip curve rises with the stiffness to the peak at
//         slip = friction / stiffness, then falls towards falloff * peak
//   drive Fd = motorTorque / radius
//   brake the force that would bring the rolling speed to zero within the step
//         times the share, capped at brakeTorque / radius (plus
//         handbrakeTorque / radius with the handbrake on); it holds against
//         gravity and the springs' push along the ground too (a leaning body)
//   side  the force that would cancel sideways sliding within the step times
//         the share (gravity and spring push included), capped by the
//         sideways slip curve at the slip angle; below 1.5 m/s the cap blends
//         to the peak, so a parked vehicle holds across a slope
//   rolling resistance  rollingResistance * N against the rolling speed
//   reverse gear  with reverseSpeedLimit set, a drive pulling backwards is a
//         velocity target: full pull below the limit, and past it the engine
//         holds the wheel back (engine braking, up to the drive's own force)
//   limit the side force is served first; along the rolling direction the
//         tyre gets what the friction ellipse (forward grip, sideways grip)
//         leaves. A drive beyond it spins the wheel up, and a tyre spinning
//         past its peak slip grips less both ways (forward slip curve)
// A brake stronger than the grip locks the wheel: a locked tyre slides, with
// forwardFalloff grip against its sliding direction, and so loses most of its
// sideways hold. With abs on, the service brake stops short of locking and
// keeps the peak grip (the handbrake still locks). The brake and side forces
// are velocity targets, so a vehicle stops where it should and does not creep
// or jitter at rest.
// Known limits: no engine braking, no differential, no camber, no tyre
// relaxation length; forces act at the contact point.

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/wheel_hit.h"

namespace mp {

class PhysicsWorld;
class Rigidbody;
class Collider;
struct RaycastHit;

class WheelCollider final : public Component {
 public:
  static void registerType();

  // Settings (content fields; the setters are for code).
  /// Tyre radius, metres, > 0.
  float radius() const { return radius_; }
  void setRadius(float r) { radius_ = r; }
  /// Suspension travel from fully extended to fully compressed, metres, >= 0.
  float suspensionDistance() const { return suspensionDistance_; }
  void setSuspensionDistance(float d) { suspensionDistance_ = d; }
  /// Spring rate, newtons per metre of compression from full extension, >= 0.
  float spring() const { return spring_; }
  void setSpring(float k) { spring_ = k; }
  /// Bump (compression) damper rate, newton seconds per metre, >= 0; also the
  /// rebound rate while reboundDamper is below 0.
  float damper() const { return damper_; }
  void setDamper(float c) { damper_ = c; }
  /// Rebound (extension) damper rate, newton seconds per metre, >= 0; below 0:
  /// the same as damper, which then damps bump (compression) only.
  float reboundDamper() const { return reboundDamper_ < 0 ? damper_ : reboundDamper_; }
  void setReboundDamper(float c) { reboundDamper_ = c; }
  /// Spring force at full extension, newtons, >= 0: raises the ride height
  /// without a stiffer spring (a rear-heavy bus sits level).
  float preload() const { return preload_; }
  void setPreload(float n) { preload_ = n; }
  /// Last part of the travel where the bump stop acts, metres, > 0.
  float bumpStopLength() const { return bumpStopLength_; }
  void setBumpStopLength(float m) { bumpStopLength_ = m; }
  /// Bump stop rate at full compression, newtons per metre, >= 0 (0: none); it
  /// rises from 0 at the start of bumpStopLength and keeps rising past it.
  float bumpStop() const { return bumpStop_; }
  void setBumpStop(float k) { bumpStop_ = k; }
  /// The other wheel of this wheel's anti-roll bar (set it on one of the two).
  WheelCollider* antiRollWheel() const { return antiRollWheel_.get(); }
  void setAntiRollWheel(WheelCollider* other) { antiRollWheel_ = Ref<WheelCollider>(other); }
  /// Anti-roll bar rate, newtons per metre of compression difference, >= 0.
  float antiRollStiffness() const { return antiRollStiffness_; }
  void setAntiRollStiffness(float k) { antiRollStiffness_ = k; }

  /// Peak grip along the rolling direction per newton of load at ratedLoad,
  /// 0..2 (1: dry road, 0.5: wet, 0.1: ice).
  float forwardFriction() const { return forwardFriction_; }
  void setForwardFriction(float mu) { forwardFriction_ = mu; }
  /// Initial slope of the forward slip curve: grip per unit slip ratio, > 0
  /// (peak at slip forwardFriction / forwardStiffness; 10..20 for road tyres).
  float forwardStiffness() const { return forwardStiffness_; }
  void setForwardStiffness(float s) { forwardStiffness_ = s; }
  /// Grip of a spinning or locked tyre as a share of the peak, 0..1.
  float forwardFalloff() const { return forwardFalloff_; }
  void setForwardFalloff(float f) { forwardFalloff_ = f; }
  /// Peak grip across the rolling direction per newton of load at ratedLoad, 0..2.
  float sidewaysFriction() const { return sidewaysFriction_; }
  void setSidewaysFriction(float mu) { sidewaysFriction_ = mu; }
  /// Initial slope of the sideways slip curve: grip per unit tan(slip angle),
  /// > 0 (peak at tan = sidewaysFriction / sidewaysStiffness; 8..20).
  float sidewaysStiffness() const { return sidewaysStiffness_; }
  void setSidewaysStiffness(float s) { sidewaysStiffness_ = s; }
  /// Sideways grip far past the peak slip angle as a share of the peak, 0..1.
  float sidewaysFalloff() const { return sidewaysFalloff_; }
  void setSidewaysFalloff(float f) { sidewaysFalloff_ = f; }
  /// Load at which the frictions hold as given, newtons, > 0.
  float ratedLoad() const { return ratedLoad_; }
  void setRatedLoad(float n) { ratedLoad_ = n; }
  /// How much grip per newton falls as the load rises, 0..0.5 (0: grip in
  /// proportion to load; 0.1: twice the load grips 1.87 times as much).
  float loadSensitivity() const { return loadSensitivity_; }
  void setLoadSensitivity(float s) { loadSensitivity_ = s; }
  /// Rolling resistance, newtons per newton of load, >= 0 (0.007 truck tyres
  /// on asphalt, 0.015 car tyres, 0.1 and more on sand).
  float rollingResistance() const { return rollingResistance_; }
  void setRollingResistance(float c) { rollingResistance_ = c; }
  /// Anti-lock brakes: the service brake (brakeTorque) never locks the wheel.
  bool abs() const { return abs_; }
  void setAbs(bool on) { abs_ = on; }
  /// Handbrake torque on this wheel, newton metres, >= 0 (0: no handbrake here).
  float handbrakeTorque() const { return handbrakeTorque_; }
  void setHandbrakeTorque(float nm) { handbrakeTorque_ = nm; }
  /// Top speed of the reverse gear at this wheel, m/s, >= 0 (0: none): while
  /// the motor pulls backwards the wheel rolls back no faster, downhill too.
  float reverseSpeedLimit() const { return reverseSpeedLimit_; }
  void setReverseSpeedLimit(float ms) { reverseSpeedLimit_ = ms; }
  /// Mass of the wheel for its spin, kg, > 0.
  float wheelMass() const { return mass_; }
  void setWheelMass(float kg) { mass_ = kg; }
  /// Offset of the suspension top in the object's own axes, metres.
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c) { center_ = c; }

  // Inputs, set by game code every step.
  /// Newton metres; positive drives forward.
  float motorTorque() const { return motorTorque_; }
  void setMotorTorque(float nm);
  /// Newton metres, >= 0 (negative values count as 0).
  float brakeTorque() const { return brakeTorque_; }
  void setBrakeTorque(float nm);
  /// Degrees about the wheel's up axis; positive steers right.
  float steerAngle() const { return steerAngle_; }
  void setSteerAngle(float degrees);
  /// Pulls this wheel's handbrake (acts only where handbrakeTorque > 0).
  bool handbrake() const { return handbrake_; }
  void setHandbrake(bool on);

  // Results of the last step.
  /// World pose of the visual wheel: suspension travel, steer and spin included.
  void getWorldPose(Vec3& position, Quat& rotation) const;
  /// False when airborne (hit is left as it was).
  [[nodiscard]] bool getGroundHit(WheelHit& hit) const;
  bool isGrounded() const { return grounded_; }
  /// Suspension compression from full extension, metres (0 when airborne;
  /// above suspensionDistance when the bump stop is overrun).
  float compression() const { return grounded_ ? compression_ : 0.0f; }
  /// Suspension load pushing the body up, newtons (0 when airborne).
  float suspensionForce() const { return grounded_ ? load_ : 0.0f; }
  /// True while the brakes hold this wheel still against a sliding tyre.
  bool isLocked() const { return locked_; }
  /// Spin, revolutions per minute; positive rolling forward.
  float rpm() const { return rpm_; }
  /// The body this wheel pushes; null outside a world.
  Rigidbody* attachedRigidbody() const;

  void onEnable() override;
  void onDisable() override;
  void onParentChanged() override;

 private:
  friend class PhysicsWorld;

  /// Pass 1: the suspension ray's start (hardPoint_) and direction (-up_) this
  /// step on `rb`, the attachedRigidbody(). Returns the body it acts on; without
  /// one the wheel is left airborne.
  Rigidbody* placeSuspension(Rigidbody* rb);
  /// Length of the suspension ray, metres.
  float reach() const { return std::max(suspensionDistance_, 0.0f) + radius_; }
  /// The ray's result (the world casts the rays of one body together); nullptr: airborne.
  void landSuspension(const RaycastHit* hit);
  /// Pass 2: the suspension load, before anti-roll bars.
  void computeLoad(float dt);
  /// Pass 3: spring and tyre forces on the body.
  void applyForces(Rigidbody& body, float dt, Vec3 gravity);
  /// Grip per newton of load at the current load (load sensitivity included).
  float gripScale() const;

  float radius_ = 0.5f;
  float suspensionDistance_ = 0.3f;
  float spring_ = 35000;
  float damper_ = 4500;
  float reboundDamper_ = -1;
  float preload_ = 0;
  float bumpStopLength_ = 0.05f;
  float bumpStop_ = 1.0e6f;
  Ref<WheelCollider> antiRollWheel_;
  float antiRollStiffness_ = 0;
  float forwardFriction_ = 1;
  float forwardStiffness_ = 15;
  float forwardFalloff_ = 0.8f;
  float sidewaysFriction_ = 1;
  float sidewaysStiffness_ = 12;
  float sidewaysFalloff_ = 0.8f;
  float ratedLoad_ = 4000;
  float loadSensitivity_ = 0;
  float rollingResistance_ = 0.015f;
  bool abs_ = false;
  float handbrakeTorque_ = 0;
  float reverseSpeedLimit_ = 0;
  bool handbrake_ = false;
  float mass_ = 20;
  Vec3 center_{0};
  float motorTorque_ = 0;
  float brakeTorque_ = 0;
  float steerAngle_ = 0;
  float rpm_ = 0;

  PhysicsWorld* world_ = nullptr;
  size_t worldSlot_ = 0;  ///< index in the world's wheel list, so leaving it is O(1)
  bool grounded_ = false;
  bool inputChanged_ = false;
  bool locked_ = false;
  float load_ = 0;                 ///< suspension load this step, newtons
  float compression_ = 0;          ///< metres from full extension (may exceed travel on a bump stop)
  float previousCompression_ = 0;
  float stepLag_ = 0;              ///< metres of a ground step the tyre has still to climb
  Vec3 previousHit_{0};            ///< last step's ground contact, world
  float omega_ = 0;                ///< spin, rad/s
  float spinAngle_ = 0;            ///< degrees, 0..360
  Vec3 hardPoint_{0}, up_{0, 1, 0}, forward_{0, 0, 1};  ///< world, this step
  WheelHit hit_;
  Ref<Collider> ground_;
  /// attachedRigidbody() as of the world's bodyVersion_ (0: look again).
  mutable Ref<Rigidbody> body_;
  mutable uint64_t bodyVersion_ = 0;
};

}  // namespace mp
