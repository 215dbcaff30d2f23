#pragma once
// Test vehicles as content would build them: a 12 t city bus (6 m wheelbase,
// 6 wheels of 0.5 m: single front, twin rear) and an 8 t two-axle truck (twin
// rear). Every number here is a content field of Rigidbody or WheelCollider,
// so the bus and truck packages can copy them. Used by the figures program and
// the physics tests.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace mp::heavy {

struct AxleSpec {
  float z = 0;                       ///< along the body, metres (+ forward)
  std::vector<float> x;              ///< wheel positions across, metres (+ right)
  float spring = 0, preload = 0;     ///< N/m, N
  float damper = 0, reboundDamper = 0;  ///< N s/m
  float antiRoll = 0;                ///< N/m between each left-right pair
  bool steered = false, driven = false;
};

struct VehicleDesign {
  const char* name = "vehicle";
  float mass = 0;           ///< kg
  Vec3 centerOfMass{0};     ///< object axes, metres
  Vec3 inertia{0};          ///< kg m^2 about X (pitch), Y (yaw), Z (roll)
  float dragArea = 0;       ///< m^2
  Vec3 bodySize{0}, bodyCenter{0};  ///< the body's box collider
  float radius = 0.5f, wheelMass = 0, travel = 0;
  float hardPointY = 0;     ///< suspension top above the object origin
  float bumpStopLength = 0, bumpStop = 0;
  float friction = 0, forwardStiffness = 0, sidewaysStiffness = 0, falloff = 0;
  float ratedLoad = 0, loadSensitivity = 0, rollingResistance = 0;
  bool abs = true;
  float handbrakeTorque = 0;  ///< on the driven wheels
  float maxBrakeTorque = 0;   ///< full service brake per wheel, N m
  float maxSteer = 0;         ///< outer front wheel at full lock, degrees
  float wheelbase = 0;
  std::array<AxleSpec, 2> axles;  ///< front, rear
};

/// The bus: 4.5 t on the front axle, 7.5 t on the rear; at rest the object's
/// origin sits on the ground and every spring is compressed 0.12 m.
inline VehicleDesign busSpec() {
  VehicleDesign s;
  s.name = "bus";
  s.mass = 12000;
  s.centerOfMass = {0, 1.1f, -0.75f};
  s.inertia = {150000, 155000, 25000};
  s.dragArea = 5.5f;
  s.bodySize = {2.55f, 2.9f, 12};
  s.bodyCenter = {0, 1.75f, -0.3f};
  s.wheelMass = 80;
  s.travel = 0.25f;
  s.hardPointY = 0.5f + 0.25f - 0.12f;
  s.bumpStopLength = 0.06f;
  s.bumpStop = 2.0e6f;
  s.friction = 0.8f;
  s.forwardStiffness = 12;
  s.sidewaysStiffness = 10;
  s.falloff = 0.75f;
  s.ratedLoad = 20000;
  s.loadSensitivity = 0.1f;
  s.rollingResistance = 0.008f;
  s.handbrakeTorque = 12000;
  s.maxBrakeTorque = 6000;
  s.maxSteer = 33;
  s.wheelbase = 6;
  // Per wheel: front 22.1 kN static, rear 18.4 kN.
  s.axles[0] = {3, {-1.05f, 1.05f}, 150000, 22072 - 150000 * 0.12f, 9000, 14000, 60000, true, false};
  s.axles[1] = {-3, {-1.2f, 1.2f, -0.85f, 0.85f}, 120000, 18394 - 120000 * 0.12f, 7000, 11000, 50000, false, true};
  return s;
}

/// The truck, laden: 3 t on the front axle, 5 t on the rear.
inline VehicleDesign truckSpec() {
  VehicleDesign s;
  s.name = "truck";
  s.mass = 8000;
  s.centerOfMass = {0, 1.15f, -0.025f};
  s.inertia = {55000, 58000, 12000};
  s.dragArea = 6.0f;
  s.bodySize = {2.4f, 2.6f, 7.5f};
  s.bodyCenter = {0, 1.75f, 0.3f};
  s.wheelMass = 70;
  s.travel = 0.22f;
  s.hardPointY = 0.5f + 0.22f - 0.10f;
  s.bumpStopLength = 0.05f;
  s.bumpStop = 1.5e6f;
  s.friction = 0.8f;
  s.forwardStiffness = 12;
  s.sidewaysStiffness = 10;
  s.falloff = 0.75f;
  s.ratedLoad = 15000;
  s.loadSensitivity = 0.12f;
  s.rollingResistance = 0.008f;
  s.handbrakeTorque = 9000;
  s.maxBrakeTorque = 5000;
  s.maxSteer = 36;
  s.wheelbase = 4.2f;
  // Per wheel: front 14.7 kN static, rear 12.3 kN.
  s.axles[0] = {2.6f, {-1.0f, 1.0f}, 120000, 14715 - 120000 * 0.10f, 7000, 11000, 70000, true, false};
  s.axles[1] = {-1.6f, {-1.15f, 1.15f, -0.8f, 0.8f}, 100000, 12262 - 100000 * 0.10f, 6000, 9500, 40000, false, true};
  return s;
}

struct Vehicle {
  VehicleDesign design;
  Rigidbody* body = nullptr;
  std::vector<WheelCollider*> wheels;
  std::vector<bool> steered, driven;

  /// Drive torque on each driven wheel, N m.
  void motor(float nm) {
    for (size_t i = 0; i < wheels.size(); ++i) wheels[i]->setMotorTorque(driven[i] ? nm : 0);
  }
  void brake(float nm) {
    for (auto* w : wheels) w->setBrakeTorque(nm);
  }
  void handbrake(bool on) {
    for (auto* w : wheels) w->setHandbrake(on);
  }
  void setAbs(bool on) {
    for (auto* w : wheels) w->setAbs(on);
  }
  /// Steers about a turning centre on the rear axle line (Ackermann), by the
  /// outer front wheel's angle; positive to the right.
  void steer(float degrees) {
    if (std::abs(degrees) < 1e-3f) {
      for (size_t i = 0; i < wheels.size(); ++i)
        if (steered[i]) wheels[i]->setSteerAngle(0);
      return;
    }
    float wb = design.wheelbase;
    float halfTrack = std::abs(design.axles[0].x[0]);
    float outer = wb / std::tan(glm::radians(std::abs(degrees)));  // turning centre to the outer wheel
    float centre = outer - halfTrack;
    for (size_t i = 0; i < wheels.size(); ++i) {
      if (!steered[i]) continue;
      float x = wheels[i]->object().localPosition().x;
      bool inside = (x > 0) == (degrees > 0);
      float r = inside ? centre - halfTrack : centre + halfTrack;
      wheels[i]->setSteerAngle(std::copysign(glm::degrees(std::atan(wb / r)), degrees));
    }
  }
  int grounded() const {
    int n = 0;
    for (auto* w : wheels) n += w->isGrounded() ? 1 : 0;
    return n;
  }
  float speed() const { return glm::length(body->velocity()); }
  float forwardSpeed() const { return glm::dot(body->velocity(), body->rotation() * kForward); }
  /// Lean to the right, degrees.
  float rollDegrees() const { return glm::degrees(std::asin(std::clamp(-(body->rotation() * kRight).y, -1.0f, 1.0f))); }
};

inline Vehicle build(Engine& engine, const VehicleDesign& s, Vec3 position, Quat rotation = Quat(1, 0, 0, 0)) {
  Vehicle v;
  v.design = s;
  SceneObject* root = engine.createObject(s.name);
  root->setWorldPose(position, rotation);
  SceneObject* shell = engine.createObject("body", root);
  shell->setLocalPosition(s.bodyCenter);
  shell->addComponent<BoxCollider>()->setSize(s.bodySize);
  v.body = root->addComponent<Rigidbody>();
  v.body->setMass(s.mass);
  v.body->setCenterOfMass(s.centerOfMass);
  v.body->setInertiaTensor(s.inertia);
  v.body->setDragArea(s.dragArea);
  v.body->setAngularDrag(0.05f);
  for (const AxleSpec& axle : s.axles) {
    size_t first = v.wheels.size();
    for (float x : axle.x) {
      SceneObject* o = engine.createObject("wheel" + std::to_string(v.wheels.size()), root);
      o->setLocalPosition({x, s.hardPointY, axle.z});
      auto* w = o->addComponent<WheelCollider>();
      w->setRadius(s.radius);
      w->setWheelMass(s.wheelMass);
      w->setSuspensionDistance(s.travel);
      w->setSpring(axle.spring);
      w->setPreload(axle.preload);
      w->setDamper(axle.damper);
      w->setReboundDamper(axle.reboundDamper);
      w->setBumpStopLength(s.bumpStopLength);
      w->setBumpStop(s.bumpStop);
      w->setForwardFriction(s.friction);
      w->setSidewaysFriction(s.friction);
      w->setForwardStiffness(s.forwardStiffness);
      w->setSidewaysStiffness(s.sidewaysStiffness);
      w->setForwardFalloff(s.falloff);
      w->setSidewaysFalloff(s.falloff);
      w->setRatedLoad(s.ratedLoad);
      w->setLoadSensitivity(s.loadSensitivity);
      w->setRollingResistance(s.rollingResistance);
      w->setAbs(s.abs);
      if (axle.driven) w->setHandbrakeTorque(s.handbrakeTorque);
      v.wheels.push_back(w);
      v.steered.push_back(axle.steered);
      v.driven.push_back(axle.driven);
    }
    // Anti-roll bars between each left and right pair (listed left, right, left, right...).
    for (size_t i = first; i + 1 < v.wheels.size(); i += 2) {
      v.wheels[i]->setAntiRollWheel(v.wheels[i + 1]);
      v.wheels[i]->setAntiRollStiffness(axle.antiRoll);
    }
  }
  return v;
}

}  // namespace mp::heavy
