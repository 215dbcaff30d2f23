#pragma once
// A raycast wheel on its own child object under a rigid body. Every step the
// world casts a ray down the object's up axis from its position (plus center),
// the top of the suspension, over suspensionDistance + radius; on a hit it
// pushes the body up with the spring and damper and applies the tyre forces at
// the contact.
//
// Tyre model (per grounded wheel, shares of the body's mass split evenly over
// its grounded wheels):
//   load   N  = spring * compression + damper * compression rate   (>= 0)
//   drive  Fd = motorTorque / radius
//   brake  the force that would bring the rolling speed to zero within the step
//          (slope included), capped at brakeTorque / radius, so a braked
//          vehicle holds on a slope and never rolls backwards from braking
//   side   the force that would cancel sideways sliding within the step,
//          slope included
//   grip   (Fx / (forwardFriction N), Fy / (sidewaysFriction N)) limited to the
//          unit ellipse; beyond it the tyre slides
// Low speeds need no special case: the brake and side forces are velocity
// targets, not slip curves, so a parked vehicle does not creep or jitter.
// Known limits: no engine braking, no differential, no camber; forces act at
// the contact point.

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/wheel_hit.h"

namespace mp {

class PhysicsWorld;
class Rigidbody;
class Collider;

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
  /// Damper rate, newton seconds per metre, >= 0.
  float damper() const { return damper_; }
  void setDamper(float c) { damper_ = c; }
  /// Grip along the rolling direction per newton of load, 0..2 (1: dry road).
  float forwardFriction() const { return forwardFriction_; }
  void setForwardFriction(float mu) { forwardFriction_ = mu; }
  /// Grip across the rolling direction per newton of load, 0..2 (1: dry road).
  float sidewaysFriction() const { return sidewaysFriction_; }
  void setSidewaysFriction(float mu) { sidewaysFriction_ = mu; }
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

  // Results of the last step.
  /// World pose of the visual wheel: suspension travel, steer and spin included.
  void getWorldPose(Vec3& position, Quat& rotation) const;
  /// False when airborne (hit is left as it was).
  [[nodiscard]] bool getGroundHit(WheelHit& hit) const;
  bool isGrounded() const { return grounded_; }
  /// Spin, revolutions per minute; positive rolling forward.
  float rpm() const { return rpm_; }
  /// The body this wheel pushes; null outside a world.
  Rigidbody* attachedRigidbody() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;

  /// Pass 1: the ray and the suspension load. Returns the body it acts on.
  Rigidbody* castSuspension(PhysicsWorld& world, float dt);
  /// Pass 2: spring and tyre forces on the body.
  void applyForces(Rigidbody& body, float dt, Vec3 gravity);

  float radius_ = 0.5f;
  float suspensionDistance_ = 0.3f;
  float spring_ = 35000;
  float damper_ = 4500;
  float forwardFriction_ = 1;
  float sidewaysFriction_ = 1;
  float mass_ = 20;
  Vec3 center_{0};
  float motorTorque_ = 0;
  float brakeTorque_ = 0;
  float steerAngle_ = 0;
  float rpm_ = 0;

  PhysicsWorld* world_ = nullptr;
  bool grounded_ = false;
  bool inputChanged_ = false;
  float compression_ = 0;          ///< metres from full extension (may exceed travel on a bump stop)
  float previousCompression_ = 0;
  float omega_ = 0;                ///< spin, rad/s
  float spinAngle_ = 0;            ///< degrees, 0..360
  Vec3 hardPoint_{0}, up_{0, 1, 0}, forward_{0, 0, 1};  ///< world, this step
  WheelHit hit_;
  Ref<Collider> ground_;
};

}  // namespace mp
