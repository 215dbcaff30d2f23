/*
 * Turns a stored driver's command into torques, brakes and steer angles. move() only stores the
 * inputs; fixedUpdate() combines them with the body's speed and writes to the wheel colliders, so
 * a command holds until the next move(). update() copies wheel poses to the models and works
 * without a rigid body, while fixedUpdate() then does nothing.
 */
#include "kits/truckkit/kit_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace mp {

namespace {
constexpr float kKmhPerMs = 3.6f;
}

void KitController::registerType() {
  TypeRegistry::global()
      .add<KitController>("KitController")
      .field("steeredWheels", &KitController::steeredWheels)
      .field("drivenWheels", &KitController::drivenWheels)
      .field("wheelModels", &KitController::wheelModels)
      .field("canControl", &KitController::canControl)
      .field("enginePower", &KitController::enginePowerNm)
      .field("brakePower", &KitController::brakePowerNm)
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
  // Only the velocity along the truck's nose counts; sideways sliding adds nothing.
  float forwardMs = glm::dot(b->velocity(), object().forward());
  speedKmh = forwardMs * kKmhPerMs;

  float motor = canControl ? motorInput : 0.0f;
  bool hand = canControl ? handbrakeInput : true;
  // At 5 m/s forwards, motor -0.5 gives a product of -2.5 and brakes; at 0.5 m/s the same motor
  // already drives backwards.
  bool opposing = motor * forwardMs < 0 && std::abs(forwardMs) > kReverseBrakeSpeed;
  bool belowTop = std::abs(speedKmh) < topSpeedKmh || motor * forwardMs < 0;
  // At least one, to avoid a division by zero. Half motor at 2400 N m over two wheels gives each
  // 600.
  size_t driven = std::max<size_t>(1, drivenWheels.size());
  float torque = (!opposing && belowTop) ? motor * enginePowerNm / float(driven) : 0.0f;
  float footBrake = opposing ? std::abs(motor) * footBrakePower : 0.0f;

  float top = std::max(topSpeedKmh, 1.0f);
  float t = std::clamp(std::abs(speedKmh) / top, 0.0f, 1.0f);
  // With the default angles and top speed, 40 km/h gives t = 0.5 and a full steer of 32 - 22 * 0.5
  // = 21 degrees.
  float steer = steerInput * (maxSteerAngle + (steerAtTopSpeed - maxSteerAngle) * t);
  if (!canControl) steer = 0;

  for (auto& w : steeredWheels)
    if (WheelCollider* wc = w.get()) {
      wc->setSteerAngle(steer);
      // A wheel that is in both lists gets its drive torque in the loop below, which therefore has
      // to run second.
      wc->setMotorTorque(0);
      wc->setBrakeTorque(brakePowerNm + footBrake);
    }
  for (auto& w : drivenWheels)
    if (WheelCollider* wc = w.get()) {
      wc->setMotorTorque(hand ? 0.0f : torque);
      wc->setBrakeTorque(brakePowerNm + footBrake + (hand ? handbrakePower : 0.0f));
    }
}

void KitController::update() {
  // One index runs through both lists, which is why the steered wheels must be aligned first.
  size_t i = 0;
  auto align = [&](const std::vector<Ref<WheelCollider>>& list) {
    for (auto& w : list) {
      SceneObject* model = i < wheelModels.size() ? wheelModels[i].get() : nullptr;
      // Counted before the checks, so a missing wheel or model does not shift the pairs after it.
      ++i;
      WheelCollider* wc = w.get();
      if (!wc || !model) continue;
      Vec3 p;
      Quat q;
      wc->getWorldPose(p, q);
      model->setWorldPose(p, q);
    }
  };
  align(steeredWheels);
  align(drivenWheels);
}

}  // namespace mp
