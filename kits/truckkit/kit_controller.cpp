/*
 * Turns a driver's stored request into motor torque, brake torque and steer angles. move() only
 * clamps and keeps the request; fixedUpdate() applies the latest one on each physics step, so it
 * stays in force until replaced. update() then poses the models from the wheels. Without a rigid
 * body the physics step does nothing.
 */
#include "kits/truckkit/kit_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "kits/drive/wheel_set.h"

namespace mp {

void KitController::registerType() {
  TypeRegistry::global()
      .add<KitController>("KitController")
      .field("steeredWheels", &KitController::steeredWheels)
      .field("drivenWheels", &KitController::drivenWheels)
      .field("wheelModels", &KitController::wheelModels)
      .field("canControl", &KitController::canControl)
      .field("enginePower", &KitController::enginePowerNm)
      .field("brakePower", &KitController::brakePowerNm)
      .field("fullPowerSpeed", &KitController::fullPowerSpeedKmh).atLeast(0)
      .field("footBrakePower", &KitController::footBrakePower)
      .field("handbrakePower", &KitController::handbrakePower)
      .field("topSpeed", &KitController::topSpeedKmh)
      .field("maxSteerAngle", &KitController::maxSteerAngle)
      .field("steerAtTopSpeed", &KitController::steerAtTopSpeed)
      .field("centerOfMass", &KitController::centerOfMass)
      .runtime("motorInput", &KitController::motorInput)
      .runtime("steerInput", &KitController::steerInput)
      .runtime("handbrakeInput", &KitController::handbrakeInput)
      .runtime("speed", &KitController::speedKmh);
}

void KitController::move(float motor, float steer, bool handbrake) {
  motorInput = std::clamp(motor, -1.0f, 1.0f);
  steerInput = std::clamp(steer, -1.0f, 1.0f);
  handbrakeInput = handbrake;
}

Rigidbody* KitController::body() const { return object().getComponent<Rigidbody>(); }

void KitController::start() {
  if (Rigidbody* b = body()) b->setCenterOfMass(centerOfMass);
}

void KitController::fixedUpdate() {
  Rigidbody* b = body();
  if (!b) return;
  float forwardMs = glm::dot(b->velocity(), object().forward());
  // Signed: negative in reverse, which is why the limits below compare its absolute value.
  speedKmh = forwardMs * drive::kKmhPerMs;

  float motor = canControl ? motorInput : 0.0f;
  // With control off the handbrake counts as pulled, so the vehicle brakes to a stop and holds.
  bool hand = canControl ? handbrakeInput : true;
  // Throttle against the motion brakes first; once the speed falls to kReverseBrakeSpeed it drives
  // again, which lets the vehicle change direction.
  bool opposing = motor * forwardMs < 0 && std::abs(forwardMs) > kReverseBrakeSpeed;
  bool belowTop = std::abs(speedKmh) < topSpeedKmh || motor * forwardMs < 0;
  size_t driven = std::max<size_t>(1, drivenWheels.size());
  // Half throttle with 1000 N m and two driven wheels gives 250 N m each.
  float torque = (!opposing && belowTop && !hand) ? motor * enginePowerNm / float(driven) : 0.0f;
  // Constant power above fullPowerSpeed: P = F v.
  if (fullPowerSpeedKmh > 0) torque *= std::min(1.0f, fullPowerSpeedKmh / std::max(std::abs(speedKmh), 0.1f));
  // The larger demand wins, so opposing throttle and handbrake together don't add up.
  float service = std::max(opposing ? std::abs(motor) * footBrakePower : 0.0f, hand ? footBrakePower : 0.0f);
  bool parking = hand && std::abs(forwardMs) < kParkSpeed;

  float top = std::max(topSpeedKmh, 1.0f);
  float t = std::clamp(std::abs(speedKmh) / top, 0.0f, 1.0f);
  // Lock of 35 degrees at rest and 10 at top speed gives 22.5 at half of it.
  float steer = steerInput * (maxSteerAngle + (steerAtTopSpeed - maxSteerAngle) * t);
  if (!canControl) steer = 0;

  drive::steerWheels(steeredWheels, drivenWheels, steer);
  for (auto& w : steeredWheels)
    if (WheelCollider* wc = w.get()) {
      wc->setMotorTorque(0);
      wc->setBrakeTorque(brakePowerNm + service);
    }
  // Runs second, so a wheel in both lists ends up with the driven torques.
  for (auto& w : drivenWheels)
    if (WheelCollider* wc = w.get()) {
      wc->setMotorTorque(torque);
      wc->setBrakeTorque(brakePowerNm + service + (parking ? handbrakePower : 0.0f));
    }
}

// Expects wheelModels to list the steered wheels' models first, then the driven ones.
void KitController::update() {
  drive::followWheels(steeredWheels, wheelModels);
  drive::followWheels(drivenWheels, wheelModels, steeredWheels.size());
}

}  // namespace mp
