/*
 * Turns a vehicle design into a rigid body with a box shell and one wheel object per axle
 * position, and returns handles through which a caller drives and measures it. The wheel, steered
 * and driven lists share one index, which the motor and steering calls rely on. Those handles are
 * raw pointers to components created on engine objects, so they must not be used once those
 * objects are gone.
 */
#include "kits/vehicles/vehicle_builder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "kits/drive/steering.h"

namespace mp::vehicles {

void BuiltVehicle::motor(float nm) {
  for (size_t i = 0; i < wheels.size(); ++i) wheels[i]->setMotorTorque(driven[i] ? nm : 0);
}

void BuiltVehicle::brake(float nm) {
  for (auto* w : wheels) w->setBrakeTorque(nm);
}

void BuiltVehicle::handbrake(bool on) {
  for (auto* w : wheels) w->setHandbrake(on);
}

void BuiltVehicle::setAbs(bool on) {
  for (auto* w : wheels) w->setAbs(on);
}

void BuiltVehicle::steer(float outerDegrees) {
  float wb = design.wheelbase(), half = design.halfTrack();
  // Works on the magnitude and restores the sign below. The turning centre lies wb / tan(a) from
  // the outer wheel and one track less from the inner: with wb 6.4, half 1.05 and 30 degrees
  // outside, 11.09 - 2.1 = 8.99 m, so the inner wheel turns about 35.5 degrees. The 0.01 floor
  // keeps the distance positive at extreme angles, and the small-angle case avoids dividing by
  // tan(0).
  float a = std::abs(outerDegrees);
  // The inner wheel's angle for the same turning centre.
  float inner = a < 1e-3f ? 0.0f
                          : glm::degrees(std::atan2(wb, std::max(wb / std::tan(glm::radians(a)) - 2 * half, 0.01f)));
  inner = std::copysign(inner, outerDegrees);
  for (size_t i = 0; i < wheels.size(); ++i)
    if (steered[i]) wheels[i]->setSteerAngle(drive::ackermannAngle(inner, wb, half, wheels[i]->object().localPosition().x));
}

int BuiltVehicle::grounded() const {
  int n = 0;
  for (auto* w : wheels) n += w->isGrounded() ? 1 : 0;
  return n;
}

float BuiltVehicle::speed() const { return glm::length(body->velocity()); }

float BuiltVehicle::forwardSpeed() const { return glm::dot(body->velocity(), body->rotation() * kForward); }

// The body's right axis dips when it leans right, hence the minus; the clamp keeps rounding from
// pushing asin out of its domain.
float BuiltVehicle::rollDegrees() const {
  return glm::degrees(std::asin(std::clamp(-(body->rotation() * kRight).y, -1.0f, 1.0f)));
}

BuiltVehicle buildVehicle(Engine& engine, const VehicleDesign& s, Vec3 position, Quat rotation) {
  BuiltVehicle v;
  v.design = s;
  SceneObject* root = engine.createObject(s.name);
  // The offset is rotated with the body, so it runs along the vehicle's own up axis: a restGroundY
  // of -1.05 puts the origin 1.05 m above `position`.
  root->setWorldPose(position - rotation * Vec3(0, s.restGroundY(), 0), rotation);
  SceneObject* shell = engine.createObject("body", root);
  shell->setLocalPosition(s.bodyCenter);
  shell->addComponent<BoxCollider>()->setSize(s.bodySize);
  v.body = root->addComponent<Rigidbody>();
  v.body->setMass(s.mass);
  v.body->setCenterOfMass(s.centerOfMass);
  v.body->setInertiaTensor(s.inertia);
  v.body->setDragArea(s.dragArea);
  v.body->setAngularDrag(s.angularDrag);
  const TyreDesign& t = s.tyre;
  for (size_t a = 0; a < s.axles.size(); ++a) {
    const AxleDesign& axle = s.axles[a];
    size_t first = v.wheels.size();
    for (float x : axle.x) {
      SceneObject* o = engine.createObject("wheel" + std::to_string(v.wheels.size()), root);
      o->setLocalPosition({x, s.hardPointY, axle.z});
      auto* w = o->addComponent<WheelCollider>();
      w->setRadius(t.radius);
      w->setWheelMass(t.wheelMass);
      w->setSuspensionDistance(s.travel);
      w->setSpring(axle.spring);
      // Carries the load the spring does not at `sag`: 20693 N on a wheel less 130000 * 0.15
      // leaves 1193 N.
      w->setPreload(s.preload(a));
      w->setDamper(axle.damper);
      w->setReboundDamper(axle.reboundDamper);
      w->setBumpStopLength(s.bumpStopLength);
      w->setBumpStop(s.bumpStop);
      w->setForwardFriction(t.forwardFriction);
      w->setSidewaysFriction(t.sidewaysFriction);
      w->setForwardStiffness(t.forwardStiffness);
      w->setSidewaysStiffness(t.sidewaysStiffness);
      w->setForwardFalloff(t.falloff);
      w->setSidewaysFalloff(t.falloff);
      w->setRatedLoad(t.ratedLoad);
      w->setLoadSensitivity(t.loadSensitivity);
      w->setRollingResistance(t.rollingResistance);
      w->setAbs(t.abs);
      if (axle.driven) {
        w->setHandbrakeTorque(t.handbrakeTorque);
        w->setReverseSpeedLimit(t.reverseSpeedLimit);
      }
      v.wheels.push_back(w);
      v.steered.push_back(axle.steered);
      v.driven.push_back(axle.driven);
    }
    // Anti-roll bars between each left and right pair.
    for (size_t i = first; i + 1 < v.wheels.size(); i += 2) {
      v.wheels[i]->setAntiRollWheel(v.wheels[i + 1]);
      v.wheels[i]->setAntiRollStiffness(axle.antiRoll);
    }
  }
  return v;
}

}  // namespace mp::vehicles
