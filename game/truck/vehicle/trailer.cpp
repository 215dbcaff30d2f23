/*
 * Keeps a trailer's wheels in step with its physics and couples it to a truck through a
 * ConfigurableJoint. TrailerHitch connects and enables the joint, then fires its events; it never
 * calls Trailer itself, so isActive follows only if SetActive is bound to those events.
 */
#include "game/truck/vehicle/trailer.h"

#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "kits/drive/wheel_set.h"

namespace game {

using namespace mp;

void Trailer::registerType() {
  TypeRegistry::global()
      .add<Trailer>("Trailer")
      .field("Wheel_Colliders", &Trailer::Wheel_Colliders)
      .field("Wheel_Transforms", &Trailer::Wheel_Transforms)
      .runtime("rigid", &Trailer::rigid)
      .field("centerOfMass", &Trailer::centerOfMass)
      .field("isActive", &Trailer::isActive)
      .op("SetActive", &Trailer::SetActive);
}

// Changes only the flag and the joint's collision setting; enabling the joint is left to
// TrailerHitch.
void Trailer::SetActive(bool state) {
  isActive = state;
  if (auto* joint = object().getComponent<ConfigurableJoint>()) joint->setEnableCollision(state);
}

void Trailer::start() {
  // The centre of mass goes to the body that carries the first wheel; with no such wheel or body
  // it stays as it was.
  if (!Wheel_Colliders.empty())
    if (WheelCollider* w = Wheel_Colliders[0].get())
      if (Rigidbody* b = w->attachedRigidbody()) b->setCenterOfMass(centerOfMass);
  rigid = object().getComponent<Rigidbody>();
  if (Rigidbody* b = rigid.get()) b->setInterpolate(true);
}

void Trailer::update() {
  drive::followWheels(Wheel_Colliders, Wheel_Transforms);
  if (!isActive) return;
  // A wheel in the air gets zero, so the torque cannot spin it up.
  for (auto& ref : Wheel_Colliders)
    if (WheelCollider* w = ref.get()) w->setMotorTorque(w->isGrounded() ? kRollingTorque : 0.0f);
}

void TrailerHitch::registerType() {
  TypeRegistry::global()
      .add<TrailerHitch>("TrailerHitch")
      .field("trailer", &TrailerHitch::trailer)
      .field("onHitched", &TrailerHitch::onHitched)
      .field("onUnhitched", &TrailerHitch::onUnhitched)
      .runtime("hitched", &TrailerHitch::hitched)
      .op("Unhitch", &TrailerHitch::Unhitch);
}

void TrailerHitch::onTriggerEnter(Collider& other) {
  if (hitched || !other.object().compareTag("Player")) return;
  SceneObject* t = trailer.get();
  Rigidbody* truck = other.object().getComponentInParent<Rigidbody>();
  ConfigurableJoint* joint = t ? t->getComponent<ConfigurableJoint>() : nullptr;
  // Everything is looked up before anything changes, so a failed attempt leaves hitched false and
  // a later contact can try again.
  if (!truck || !joint) return;
  // The body is connected first, so the joint is not enabled while tied to nothing or to an
  // earlier body.
  joint->setConnectedBody(truck);
  joint->setEnabled(true);
  hitched = true;
  onHitched.invoke();
}

void TrailerHitch::update() {
  if (hitched && Input::getKeyDown(Key::U)) Unhitch();
}

void TrailerHitch::Unhitch() {
  // Makes repeated calls harmless: onUnhitched fires once per hitching.
  if (!hitched) return;
  if (SceneObject* t = trailer.get())
    if (auto* joint = t->getComponent<ConfigurableJoint>()) joint->setEnabled(false);
  hitched = false;
  onUnhitched.invoke();
}

}  // namespace game
