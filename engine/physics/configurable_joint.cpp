/*
 * Holds the settings of a joint and enters or leaves the physics world as the component is
 * enabled, disabled or destroyed. No constraint is built here: setters store their value and mark
 * the joint dirty through changed().
 */
#include "engine/physics/configurable_joint.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace mp {

ConfigurableJoint::ConfigurableJoint() = default;

ConfigurableJoint::~ConfigurableJoint() {
  if (world_) world_->removeJoint(*this);
}

void ConfigurableJoint::registerType() {
  TypeRegistry::global().addEnum<JointMotion>(
      "JointMotion", {{"Locked", int(JointMotion::Locked)}, {"Limited", int(JointMotion::Limited)},
                      {"Free", int(JointMotion::Free)}});
  TypeRegistry::global()
      .add<ConfigurableJoint>("ConfigurableJoint")
      .field("connectedBody", &ConfigurableJoint::connectedBody_)
      .field("anchor", &ConfigurableJoint::anchor_)
      .field("connectedAnchor", &ConfigurableJoint::connectedAnchor_)
      .field("autoConfigureConnectedAnchor", &ConfigurableJoint::autoConfigureConnectedAnchor_)
      .field("xMotion", &ConfigurableJoint::xMotion_)
      .field("yMotion", &ConfigurableJoint::yMotion_)
      .field("zMotion", &ConfigurableJoint::zMotion_)
      .field("angularXMotion", &ConfigurableJoint::angularXMotion_)
      .field("angularYMotion", &ConfigurableJoint::angularYMotion_)
      .field("angularZMotion", &ConfigurableJoint::angularZMotion_)
      .field("linearLimit", &ConfigurableJoint::linearLimit_)
      .field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit_)
      .field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit_)
      .field("angularYLimit", &ConfigurableJoint::angularYLimit_)
      .field("angularZLimit", &ConfigurableJoint::angularZLimit_)
      .field("enableCollision", &ConfigurableJoint::enableCollision_);
}

void ConfigurableJoint::onEnable() {
  if (world_) return;
  if (auto* w = engine().system<PhysicsWorld>()) w->addJoint(*this);
}

void ConfigurableJoint::onDisable() {
  if (world_) world_->removeJoint(*this);
}

void ConfigurableJoint::changed() { dirty_ = true; }

// Also drops the resolved state of the connected anchor, even when the same body is set again,
// since an anchor worked out against one body need not hold for another.
void ConfigurableJoint::setConnectedBody(Rigidbody* body) {
  connectedBody_ = body;
  connectedAnchorResolved_ = false;
  changed();
}

void ConfigurableJoint::setAnchor(Vec3 a) {
  anchor_ = a;
  changed();
}

// An explicit point switches automatic configuration off; setting the body later does not switch
// it back on.
void ConfigurableJoint::setConnectedAnchor(Vec3 a) {
  connectedAnchor_ = a;
  autoConfigureConnectedAnchor_ = false;
  changed();
}

void ConfigurableJoint::setMotion(int axis, JointMotion m) {
  // The order fixes what an axis number means: 0 to 2 are motion along X, Y and Z, 3 to 5 rotation
  // about them. motion() must list the same order.
  JointMotion* slots[6] = {&xMotion_, &yMotion_, &zMotion_, &angularXMotion_, &angularYMotion_, &angularZMotion_};
  if (axis < 0 || axis > 5) {
    Log::warnf("ConfigurableJoint::setMotion: axis {} must be 0..5; ignored", axis);
    return;
  }
  *slots[axis] = m;
  changed();
}

JointMotion ConfigurableJoint::motion(int axis) const {
  const JointMotion slots[6] = {xMotion_, yMotion_, zMotion_, angularXMotion_, angularYMotion_, angularZMotion_};
  // Out of range reads as Free, without the warning setMotion gives.
  return axis >= 0 && axis <= 5 ? slots[axis] : JointMotion::Free;
}

void ConfigurableJoint::setLinearLimit(float metres) {
  linearLimit_ = std::max(metres, 0.0f);
  changed();
}

void ConfigurableJoint::setAngularLimits(float lowX, float highX, float y, float z) {
  // Sorted, so X limits may come in either order: 30 and -20 store low -20, high 30. Y and Z keep
  // a magnitude each, so -15 stores 15.
  lowAngularXLimit_ = std::min(lowX, highX);
  highAngularXLimit_ = std::max(lowX, highX);
  angularYLimit_ = std::abs(y);
  angularZLimit_ = std::abs(z);
  changed();
}

void ConfigurableJoint::setEnableCollision(bool on) {
  // Unlike in the other setters, an unchanged value returns early and spares the joint a needless
  // re-add.
  if (on == enableCollision_) return;
  enableCollision_ = on;
  changed();  // re-added with the new flag at the next step
}

}  // namespace mp
