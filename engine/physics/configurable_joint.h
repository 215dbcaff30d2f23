#pragma once
// A joint between this object's body and connectedBody (or the world when it
// is empty), each of the 3 linear and 3 angular axes locked, limited or free.
// Axes are the body's own. Used as a trailer hitch: all linear axes locked,
// the angular ones free or limited.
//
// The constraint is made when both bodies are in the world, and remade when
// either is rebuilt or enableCollision changes.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

class btGeneric6DofSpring2Constraint;

namespace mp {

class PhysicsWorld;
class Rigidbody;

enum class JointMotion { Locked = 0, Limited = 1, Free = 2 };

class ConfigurableJoint final : public Component {
 public:
  ConfigurableJoint();
  ~ConfigurableJoint() override;
  static void registerType();

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void setConnectedBody(Rigidbody* body);
  /// Joint point in this object's own axes, metres.
  void setAnchor(Vec3 a);
  /// Joint point in the connected body's own axes (world axes with no body).
  void setConnectedAnchor(Vec3 a);
  /// Motions along X, Y, Z (axis 0..2) and about X, Y, Z (axis 3..5).
  void setMotion(int axis, JointMotion m);
  JointMotion motion(int axis) const;
  /// Half range of limited linear axes, metres, >= 0.
  void setLinearLimit(float metres);
  /// Limits of limited angular axes, degrees: X from low to high, Y and Z +-limit.
  void setAngularLimits(float lowX, float highX, float y, float z);
  bool enableCollision() const { return enableCollision_; }
  /// Whether the two bodies collide with each other; takes effect while running.
  void setEnableCollision(bool on);
  /// The constraint exists in the world now.
  bool connected() const { return constraint_ != nullptr; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;

  void changed();

  Ref<Rigidbody> connectedBody_;
  Vec3 anchor_{0};
  Vec3 connectedAnchor_{0};
  /// True: connectedAnchor is taken from where the anchor is when the joint is first made.
  bool autoConfigureConnectedAnchor_ = true;
  JointMotion xMotion_ = JointMotion::Locked, yMotion_ = JointMotion::Locked, zMotion_ = JointMotion::Locked;
  JointMotion angularXMotion_ = JointMotion::Free, angularYMotion_ = JointMotion::Free,
              angularZMotion_ = JointMotion::Free;
  float linearLimit_ = 0;
  float lowAngularXLimit_ = -45, highAngularXLimit_ = 45;
  float angularYLimit_ = 45, angularZLimit_ = 45;
  bool enableCollision_ = false;

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint_;
  Rigidbody* bodyA_ = nullptr;  ///< bodies the constraint was made with
  Rigidbody* bodyB_ = nullptr;
  bool dirty_ = true;
  bool connectedAnchorResolved_ = false;
};

}  // namespace mp
