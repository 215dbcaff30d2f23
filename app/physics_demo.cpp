/*
 * Drives a test car by itself, follows it with a camera and logs what crosses a gate. The driver
 * works in the fixed step, setting wheel torques and deriving its log lines from ground contact
 * and body speed. The camera moves in lateUpdate, and the gate acts only on trigger callbacks.
 */
#include "app/physics_demo.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/physics/wheel_hit.h"

namespace mp::app {

void DemoDriver::registerType() {
  TypeRegistry::global()
      .add<DemoDriver>("DemoDriver")
      .field("wheels", &DemoDriver::wheels)
      .field("motorTorque", &DemoDriver::motorTorque)
      .field("brakeTorque", &DemoDriver::brakeTorque)
      .field("driveSeconds", &DemoDriver::driveSeconds);
}

void DemoDriver::fixedUpdate() {
  // Drive time counts from the first fixed step this driver runs; -1 means that step has not come
  // yet.
  if (startTime_ < 0) startTime_ = Time::timeAsDouble();
  bool driving = Time::timeAsDouble() - startTime_ < driveSeconds;
  int grounded = 0;
  for (auto& ref : wheels) {
    WheelCollider* w = ref.get();
    // An empty reference is skipped and does not count as grounded, so a car with no live wheels
    // logs "Airborne" on its fifth step.
    if (!w) continue;
    w->setMotorTorque(driving ? motorTorque : 0);
    w->setBrakeTorque(driving ? 0 : brakeTorque);
    WheelHit hit;
    if (w->getGroundHit(hit)) ++grounded;
  }
  // A jump is a few steps without ground, not one step of a bump.
  stepsInAir_ = grounded == 0 ? stepsInAir_ + 1 : 0;
  // The flag gives one line per jump: four steps off the ground log nothing, and "Landed" needs an
  // earlier "Airborne".
  if (stepsInAir_ >= kStepsForAJump && !airborne_) {
    airborne_ = true;
    Log::game("Airborne");
  } else if (grounded > 0 && airborne_) {
    airborne_ = false;
    Log::game("Landed");
  }
  if (!driving && !stopped_) {
    auto* body = getComponent<Rigidbody>();
    if (body && glm::length(body->velocity()) < 0.1f) {
      stopped_ = true;
      Log::game("Stopped");
    }
  }
}

void DemoCamera::registerType() {
  TypeRegistry::global()
      .add<DemoCamera>("DemoCamera")
      .field("target", &DemoCamera::target)
      .field("offset", &DemoCamera::offset)
      .field("follow", &DemoCamera::follow).atLeast(0);
}

void DemoCamera::start() {
  // Places the camera at its goal at once, so the easing in lateUpdate does not begin with a long
  // glide.
  if (SceneObject* t = target.get()) {
    object().setPosition(t->position() + offset);
    object().lookAt(t->position());
  }
}

void DemoCamera::lateUpdate() {
  SceneObject* t = target.get();
  if (!t) return;
  // Frame-rate independent easing: the same path at 30 and at 60 frames a second.
  float k = 1 - std::exp(-follow * Time::deltaTime());
  // With follow 3 and a frame of 1/60 s, k is 1 - e^-0.05, about 0.049, so roughly 5% of the
  // remaining distance is covered. Since k stays below 1 for finite input, the camera does not
  // overshoot.
  object().setPosition(glm::mix(object().position(), t->position() + offset, k));
  object().lookAt(t->position());
}

void DemoGate::registerType() { TypeRegistry::global().add<DemoGate>("DemoGate"); }

namespace {
// Prefers the owner of the attached body, so a car is logged under one name whichever of its
// colliders touched the gate.
const std::string& bodyName(Collider& c) {
  Rigidbody* b = c.attachedRigidbody();
  return b ? b->object().name() : c.object().name();
}
}  // namespace

void DemoGate::logPass(std::string_view what, Collider& other) {
  line_.assign(what).append(bodyName(other));
  Log::game(line_);
}

void DemoGate::onTriggerEnter(Collider& other) { logPass("Trigger enter: ", other); }
void DemoGate::onTriggerExit(Collider& other) { logPass("Trigger leave: ", other); }

}  // namespace mp::app
