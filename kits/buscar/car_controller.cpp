/*
 * Turns driver input into wheel torques and steer angles in the physics step, and shows the result
 * in the frame step. fixedUpdate() picks the input source, measures forward speed and passes both
 * to applyDrive(), which sets the colliders and leaves the brake, reverse and rev state behind.
 * update() only reads that state, to place the wheel models, pitch the engine sound and switch the
 * lights. Steer angle and time on the side carry over from step to step, so both depend on the
 * step time.
 */
#include "kits/buscar/car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "kits/buscar/controller_settings.h"
#include "kits/drive/units.h"
#include "kits/drive/wheel_set.h"

namespace mp::buscar {

namespace {
using drive::kKmhPerMs;
void setAllActive(const std::vector<Ref<SceneObject>>& list, bool on) {
  // Runs every frame for the brake and reverse lights, so setActive is called only on a real
  // change; empty references are skipped.
  for (auto& r : list)
    if (SceneObject* o = r.get(); o && o->activeSelf() != on) o->setActive(on);
}
}  // namespace

void CarController::registerType() {
  TypeRegistry::global()
      .add<CarController>("CarController")
      .field("wheelColliders", &CarController::wheelColliders)
      .field("wheelMeshes", &CarController::wheelMeshes)
      .field("steeredWheels", &CarController::steeredWheels)
      .field("firstDrivenWheel", &CarController::firstDrivenWheel)
      .field("motorTorque", &CarController::motorTorque)
      .field("maxPowerKw", &CarController::maxPowerKw).atLeast(0)
      .field("brakeTorque", &CarController::brakeTorque)
      .field("handbrakeTorque", &CarController::handbrakeTorque)
      .field("maxSteerAngle", &CarController::maxSteerAngle)
      .field("highSpeedSteerFactor", &CarController::highSpeedSteerFactor)
      .field("steerRate", &CarController::steerRate)
      .field("topSpeedKmh", &CarController::topSpeedKmh)
      .field("reverseSpeedKmh", &CarController::reverseSpeedKmh)
      .field("governorBand", &CarController::governorBand)
      .field("directionSwitchSpeed", &CarController::directionSwitchSpeed)
      .field("engineSound", &CarController::engineSound)
      .field("idlePitch", &CarController::idlePitch)
      .field("maxPitch", &CarController::maxPitch)
      .field("gears", &CarController::gears)
      .field("brakeLights", &CarController::brakeLights)
      .field("reverseLights", &CarController::reverseLights)
      .field("headLights", &CarController::headLights)
      .field("headLightsOn", &CarController::headLightsOn)
      .runtime("braking", &CarController::braking_)
      .runtime("reversing", &CarController::reversing_)
      .runtime("tippedOver", &CarController::tipped_)
      .op("ReleaseInput", &CarController::releaseInput);
}

void CarController::setInput(const DriveInput& in) {
  // The input is copied and held: each physics step reuses it until the next setInput() or
  // releaseInput().
  external_input_ = in;
  external_ = true;
}

Rigidbody* CarController::body() const { return getComponentInParent<Rigidbody>(); }

float CarController::forwardSpeed() const {
  Rigidbody* rb = body();
  // Projects the velocity on the forward axis, so sideways sliding does not count; without a body
  // the speed is 0.
  return rb ? glm::dot(rb->velocity(), object().forward()) : 0.0f;
}

void CarController::start() {
  // Head lights are switched here once; the frame update handles only brake and reverse lights.
  setAllActive(headLights, headLightsOn);
  showLights();
}

DriveInput CarController::playerInput() const {
  DriveInput in = drive::keyboardInput();
  if (ControllerSettings::mainControllerType == MainControllerType::Mobile) {
    const DriveInput& t = TouchInput::current;
    in.steer += t.steer;
    in.throttle += t.throttle;
    in.brake = std::max(in.brake, t.brake);
    in.handbrake = in.handbrake || t.handbrake;
  }
  // Clamped after the sources are summed: full keyboard throttle plus 0.5 from touch gives 1,
  // while opposite steers cancel.
  in.steer = std::clamp(in.steer, -1.0f, 1.0f);
  in.throttle = std::clamp(in.throttle, -1.0f, 1.0f);
  in.brake = std::clamp(in.brake, 0.0f, 1.0f);
  return in;
}

void CarController::fixedUpdate() {
  // The one place input reaches the bus, read here in the physics step: the
  // bus takes its driver at every step, and the recorded drives depend on it.
  input_ = external_ ? external_input_ : playerInput();
  applyDrive(input_, forwardSpeed(), Time::deltaTime());
  // An up axis at 0.5 is a 60 degree lean. One step above that resets the timer, so only an
  // unbroken second on the side counts as tipped.
  sideSeconds_ = object().up().y < kSideUp ? sideSeconds_ + Time::deltaTime() : 0.0f;
  tipped_ = sideSeconds_ >= kTippedSeconds;
}

void CarController::applyDrive(const DriveInput& in, float v, float dt) {
  const float top = topSpeedKmh / kKmhPerMs;
  const float topBack = reverseSpeedKmh / kKmhPerMs;
  const float throttle = std::clamp(in.throttle, -1.0f, 1.0f);

  // Throttle against the motion brakes; from (near) standstill it drives that way.
  float drive = 0, brake = std::clamp(in.brake, 0.0f, 1.0f);
  // Rolling back at 2 m/s with throttle 0.8 gives brake 0.8 and no drive; within
  // `directionSwitchSpeed` of rest the same throttle drives forward.
  if (throttle > 0 && v < -directionSwitchSpeed) brake = std::max(brake, throttle);
  else if (throttle < 0 && v > directionSwitchSpeed) brake = std::max(brake, -throttle);
  else drive = throttle;

  // Governor: fade the drive out over the last band of the top speed. A reverse
  // gear that limits its own speed keeps pulling, so it holds that speed downhill.
  bool gearedReverse = false;
  int driven = 0;
  float radius = 0.5f;
  // A negative index is raised to 0 before the cast to size_t, which would otherwise make it huge.
  // Only wheels that exist are counted, as the power is split among them; the radius comes from
  // the last one, and one geared wheel is enough to lift the reverse governor.
  for (size_t i = size_t(std::max(firstDrivenWheel, 0)); i < wheelColliders.size(); ++i)
    if (WheelCollider* w = wheelColliders[i].get()) {
      gearedReverse |= w->reverseSpeedLimit() > 0;
      radius = w->radius();
      ++driven;
    }
  float limit = drive >= 0 ? top : topBack;
  float band = std::max(0.01f, governorBand) * limit;
  // `over` runs from 0 where the fade starts to 1 at the limit. With 80 km/h and a band of 0.12
  // the fade starts at 70.4 km/h, and at 75.2 half the drive is left.
  float over = (std::abs(v) - (limit - band)) / band;
  if ((drive > 0 && v > 0) || (drive < 0 && v < 0 && !gearedReverse)) drive *= std::clamp(1.0f - over, 0.0f, 1.0f);
  // Torque per driven wheel. With 100 kW, radius 0.5 and two driven wheels, 10 m/s allows 2500 N
  // m, below the default 4200. The 0.5 m/s floor below avoids dividing by zero at rest.
  float torque = motorTorque;
  // Power limit: P = F v at the wheels, shared by the driven wheels.
  if (maxPowerKw > 0 && driven > 0)
    torque = std::min(torque, maxPowerKw * 1000 * radius / (float(driven) * std::max(std::abs(v), 0.5f)));

  // Steering: chase the input at a bounded rate; less lock at speed.
  float speedShare = std::clamp(std::abs(v) / std::max(top, 0.1f), 0.0f, 1.0f);
  // At half the top speed with a factor of 0.35, 32 degrees shrink to 21.6.
  float lock = maxSteerAngle * (1.0f - (1.0f - highSpeedSteerFactor) * speedShare);
  float target = std::clamp(in.steer, -1.0f, 1.0f) * lock;
  float stepMax = steerRate * dt;
  // At 60 degrees per second a 0.02 s step moves the wheels at most 1.2 degrees, also when the
  // lock shrinks as speed rises.
  steerAngle_ += std::clamp(target - steerAngle_, -stepMax, stepMax);

  steerWheels(steerAngle_);
  const int n = int(wheelColliders.size());
  for (int i = 0; i < n; ++i) {
    WheelCollider* w = wheelColliders[size_t(i)].get();
    if (!w) continue;
    // Rear means not steered, whatever `firstDrivenWheel` says. The handbrake takes the larger of
    // the two torques, not their sum.
    bool rear = i >= steeredWheels;
    w->setMotorTorque(i >= firstDrivenWheel ? drive * torque : 0.0f);
    float b = brake * brakeTorque;
    if (in.handbrake && rear) b = std::max(b, handbrakeTorque);
    w->setBrakeTorque(b);
  }

  braking_ = brake > 0.05f || in.handbrake;
  // Uses the raw throttle, so rolling backward without reverse throttle does not light the reverse
  // lights.
  reversing_ = v < -directionSwitchSpeed * 0.5f && throttle < 0;
  // Revs sweep through pseudo gears as the bus gathers speed.
  int g = std::max(1, gears);
  float share = std::clamp(std::abs(v) / std::max(top, 0.1f), 0.0f, 1.0f) * float(g);
  // The position within the gear, 0 to 1. With 4 gears, 3/8 of top speed gives share 1.5 and 0.5
  // in gear, or revs 0.575 at full throttle. Capping just under the gear count makes top speed
  // read 1 instead of dropping to 0.
  float inGear = share - std::floor(std::min(share, float(g) - 0.001f));
  revs_ = std::clamp(0.15f + 0.85f * inGear * (0.6f + 0.4f * std::abs(throttle)), 0.0f, 1.0f);
}

void CarController::steerWheels(float angle) {
  drive::WheelList all(wheelColliders);
  // Clamped to the list size, since first() and subspan() must stay within the list.
  size_t steered = size_t(std::clamp(steeredWheels, 0, int(all.size())));
  drive::steerWheels(all.first(steered), all.subspan(steered), angle);
}

void CarController::showLights() {
  setAllActive(brakeLights, braking_);
  setAllActive(reverseLights, reversing_);
}

void CarController::update() {
  drive::followWheels(wheelColliders, wheelMeshes);
  if (AudioSource* s = engineSound.get()) s->pitch = idlePitch + (maxPitch - idlePitch) * revs_;
  showLights();
}

}  // namespace mp::buscar
