/*
 * Builds a four-wheeled car in the physics test scene and returns a TestVehicle, through which a
 * test drives the car and reads its state. The struct only points at components of scene objects,
 * so copies of it act on the same car and its pointers end with that car. A test sets torques and
 * steering first, then steps the world to see their effect.
 */
#pragma once
// A four-wheel test vehicle: a 1.5 t box body on raycast wheels, front wheels
// 0 and 1 (steered), rear wheels 2 and 3.

#include <array>

#include "engine/physics/wheel_collider.h"
#include "physics_fixture.h"

namespace mp::test {

struct TestVehicle {
  Rigidbody* body = nullptr;
  std::array<WheelCollider*, 4> wheels{};

  // Drives the rear wheels, or all four with front set, since the loop runs to the last wheel
  // either way.
  void motor(float nm, bool front = false) {
    for (int i = front ? 0 : 2; i < 4; ++i) wheels[size_t(i)]->setMotorTorque(nm);
  }
  // With rearOnly the front wheels keep the brake torque they had; it is not reset to zero.
  void brake(float nm, bool rearOnly = false) {
    for (int i = rearOnly ? 2 : 0; i < 4; ++i) wheels[size_t(i)]->setBrakeTorque(nm);
  }
  void steer(float degrees) {
    wheels[0]->setSteerAngle(degrees);
    wheels[1]->setSteerAngle(degrees);
  }
  int grounded() const {
    int n = 0;
    WheelHit hit;
    for (auto* w : wheels) n += w->getGroundHit(hit) ? 1 : 0;
    return n;
  }
  float speed() const { return glm::length(body->velocity()); }
  /// Sideways lean: positive when the right side is lower.
  float rollDegrees() const { return glm::degrees(std::asin(-body->object().right().y)); }
};

class VehicleFixture : public PhysicsFixture {
 protected:
  TestVehicle makeVehicle(Vec3 position, Quat rotation = Quat(1, 0, 0, 0)) {
    TestVehicle v;
    SceneObject* root = engine.createObject("car");
    root->setWorldPose(position, rotation);
    SceneObject* shell = engine.createObject("shell", root);
    shell->addComponent<BoxCollider>()->setSize({1.8f, 0.6f, 4});
    v.body = root->addComponent<Rigidbody>();
    v.body->setMass(1500);
    // The order fixes the wheel numbers: front left, front right, rear left, rear right.
    const Vec3 corners[4] = {{-0.85f, -0.3f, 1.4f}, {0.85f, -0.3f, 1.4f}, {-0.85f, -0.3f, -1.4f}, {0.85f, -0.3f, -1.4f}};
    for (size_t i = 0; i < 4; ++i) {
      SceneObject* w = engine.createObject("wheel" + std::to_string(i), root);
      w->setLocalPosition(corners[i]);
      auto* wc = w->addComponent<WheelCollider>();
      wc->setRadius(0.4f);
      wc->setSuspensionDistance(0.3f);
      wc->setSpring(35000);
      wc->setDamper(4500);
      v.wheels[i] = wc;
    }
    return v;
  }
};

}  // namespace mp::test
