#pragma once
// A rigid body: makes its scene object move under forces, gravity and contacts.
// Its solid colliders (on its own object and on descendants that have no body
// of their own) form one compound shape. Bodies are driven by the PhysicsWorld
// of the engine; they join it in onEnable and leave it in onDisable.
//
// Poses: after every step the world writes the body's pose to its object. Moving
// the object from code teleports the body (kinematic bodies: moves it there in
// the next step, pushing what is in the way). Known limits: the object's scale
// is ignored for the body's pose; colliders take the scale they had when the
// compound was built.

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics_proxy.h"

class btRigidBody;
class btCompoundShape;
class btTransform;

namespace mp {

class PhysicsWorld;
class Collider;
namespace detail {
struct BodyDescription;
}

/// How addForce / addTorque interpret their argument.
enum class ForceMode {
  Force,           ///< newtons (newton metres), over the next step
  Impulse,         ///< newton seconds, at once
  Acceleration,    ///< metres per second squared, over the next step, whatever the mass
  VelocityChange,  ///< metres per second, at once, whatever the mass
};

class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  static void registerType();

  // Settings. Each takes effect at once.
  float mass() const { return mass_; }
  /// Kilograms, > 0 (smaller values are refused with a warning).
  void setMass(float kg);
  float drag() const { return drag_; }
  /// Linear drag, 1/s, >= 0: velocity shrinks by 1/(1 + drag*dt) per step.
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);
  /// Air drag area (drag coefficient times frontal area), square metres,
  /// >= 0 (a car 0.6..0.8, a bus 5..7, a truck 5..8): a force of
  /// 0.5 * kAirDensity * dragArea * speed^2 against the velocity, at the
  /// centre of mass, beside the linear drag.
  float dragArea() const { return dragArea_; }
  void setDragArea(float m2) { dragArea_ = std::max(m2, 0.0f); }
  /// Air density for dragArea, kg per cubic metre (sea level, 15 C).
  static constexpr float kAirDensity = 1.225f;
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  bool isKinematic() const { return isKinematic_; }
  /// A kinematic body is moved only by code (movePosition, its object's pose)
  /// and pushes dynamic bodies without being pushed.
  void setKinematic(bool on);
  bool interpolate() const { return interpolate_; }
  /// Draws the object between the last two step poses, for smooth motion at
  /// frame rates other than the step rate. Add the world before the renderer.
  void setInterpolate(bool on);
  /// Centre of mass in the body's own axes, metres.
  Vec3 centerOfMass() const { return centerOfMass_; }
  void setCenterOfMass(Vec3 local);
  /// Back to the centre of mass derived from the colliders.
  void resetCenterOfMass();
  /// Principal moments of inertia about the body's own X, Y and Z axes through
  /// the centre of mass, kg m^2, each > 0 (a 12 t bus: about 30000 roll (Z),
  /// 150000 pitch (X), 150000 yaw (Y)). Derived from the colliders until set.
  Vec3 inertiaTensor() const;
  void setInertiaTensor(Vec3 moments);
  /// Back to the inertia derived from the colliders.
  void resetInertiaTensor();
  Vec3 worldCenterOfMass() const;

  // State.
  /// World velocity of the centre of mass, m/s.
  Vec3 velocity() const;
  /// Zero stops the body dead.
  void setVelocity(Vec3 v);
  /// World angular velocity, radians per second.
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  /// World velocity of a world point moving with the body, m/s.
  Vec3 pointVelocity(Vec3 worldPoint) const;
  /// The object's pose as the physics sees it (not interpolated).
  Vec3 position() const;
  Quat rotation() const;
  bool isSleeping() const;
  void sleep();
  void wakeUp();
  /// Enters the world asleep, as if settled where it stands (loose crates,
  /// props); it wakes when something touches it or a force or code moves it.
  bool startAsleep() const { return startAsleep_; }
  void setStartAsleep(bool on) { startAsleep_ = on; }
  /// Surface friction, >= 0; a contact takes the product of its two sides
  /// (static colliders: 0.5, the default here too).
  float friction() const { return friction_; }
  void setFriction(float f);
  /// Seconds the body must rest (below the world's sleep speeds) before it
  /// sleeps, >= 0; kLongestSleepDelay and above keep the world's delay.
  float sleepDelay() const { return sleepDelay_; }
  void setSleepDelay(float seconds) { sleepDelay_ = std::max(seconds, 0.0f); }
  static constexpr float kLongestSleepDelay = 2.0f;
  /// In a world (active, enabled, a world present).
  bool inWorld() const { return world_ != nullptr; }

  // Forces. Ignored (with no warning) on kinematic bodies and outside a world.
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// Force in the body's own axes.
  void addRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);

  // Kinematic motion: the body reaches the pose in the next step.
  void movePosition(Vec3 p);
  void moveRotation(Quat q);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend class WheelCollider;
  friend class ConfigurableJoint;

  /// What this body's Bullet objects are made from: its solids among the
  /// world's `colliders` (in their order), its centre of mass and mass
  /// properties (body_build.h). Builds and changes nothing.
  detail::BodyDescription describe(const std::vector<Collider*>& colliders) const;

  detail::Proxy proxy_;

  // Content fields.
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool interpolate_ = false;
  /// True: centre of mass from the colliders; false: centerOfMass_ as set.
  bool automaticCenterOfMass_ = true;
  Vec3 centerOfMass_{0};
  float dragArea_ = 0;
  /// True: inertia from the colliders; false: inertiaTensor_ as set.
  bool automaticInertiaTensor_ = true;
  Vec3 inertiaTensor_{1};
  bool startAsleep_ = false;
  float friction_ = 0.5f;
  float sleepDelay_ = kLongestSleepDelay;

  // World state.
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::vector<Collider*> solids_;  ///< colliders in the compound, by child index
  int ownedColliders_ = 0;         ///< colliders whose owner_ is this body, compound or not
  size_t worldSlot_ = 0;           ///< index in the world's body list, so leaving it is O(1)
  Vec3 appliedCenterOfMass_{0};    ///< centre of mass the Bullet body is built around
  uint32_t syncedPoseVersion_ = 0;
  bool hasPendingPosition_ = false, hasPendingRotation_ = false;
  Vec3 pendingPosition_{0};
  Quat pendingRotation_{1, 0, 0, 0};
  // At the start of the last step: for contact velocities and interpolation.
  Vec3 stepStartVelocity_{0}, stepStartAngular_{0}, stepStartCom_{0};
  Vec3 previousPosition_{0}, currentPosition_{0};
  Quat previousRotation_{1, 0, 0, 0}, currentRotation_{1, 0, 0, 0};
  bool activeAtStepStart_ = false;
  bool needsRebuild_ = true;
  // Scratch of the wheel pass.
  int groundedWheels_ = 0;
  int brakedWheels_ = 0;
  float wheelLoad_ = 0;   ///< newtons on the grounded wheels
  float brakedLoad_ = 0;  ///< newtons on the grounded, braked wheels
  Vec3 suspensionPush_{0};  ///< the wheels' suspension forces together, world
  int wheelBatch_ = -1;     ///< index of this body's batch of wheel rays, -1 outside the cast
  uint64_t wheelPass_ = 0;  ///< the world's wheel pass that last met this body's wheels
};

}  // namespace mp
