/*
 * Runs a simulated bus in a real engine with input and physics, so that tests can drive it and
 * measure its motion. A test first calls ground and makeBus, lets the bus settle, then sets
 * controls with drive and moves time on with steps or seconds. Time is counted in physics steps,
 * not frames. Controller settings and touch input are static, so they are reset before and after
 * each test.
 */
#pragma once
// A bus on raycast wheels for the package's tests: 11 t, 11 m long, front
// wheels 0 and 1 steered, rear wheels 2 and 3 driven, driven by a
// CarController with its default (bus) tuning.

#include <gtest/gtest.h>

#include <array>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "kits/buscar/car_controller.h"
#include "kits/buscar/controller_settings.h"
#include "kits/buscar/register_buscar_types.h"

namespace mp::test {

constexpr double kFrame = 1.0 / 60.0;

class BusFixture : public ::testing::Test {
 protected:
  PhysicsWorld world;
  InputSystem input;
  // Declared after the systems, so it is destroyed before them; it is given pointers to both.
  Engine engine;
  Rigidbody* body = nullptr;
  buscar::CarController* car = nullptr;
  std::array<WheelCollider*, 4> wheels{};

  BusFixture() {
    registerPhysicsTypes();
    buscar::registerBuscarTypes();
    buscar::ControllerSettings::reset();
    buscar::TouchInput::clear();
    engine.addSystem(&input);
    engine.addSystem(&world);
  }
  ~BusFixture() override {
    buscar::ControllerSettings::reset();
    buscar::TouchInput::clear();
  }

  // The slab is 1 m thick and centred at -0.5, so its top lies at height 0. half is half the side
  // length: 600 gives a 1200 m square.
  void ground(float half = 600) {
    SceneObject* g = engine.createObject("ground");
    g->setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->setSize({2 * half, 1, 2 * half});
  }

  // The bus starts above the road and drops onto its suspension, so tests let it settle before
  // they measure.
  void makeBus(Vec3 at = {0, 1.6f, 0}) {
    SceneObject* root = engine.createObject("bus");
    root->setPosition(at);
    SceneObject* shell = engine.createObject("shell", root);
    shell->setLocalPosition({0, 0.9f, 0});
    shell->addComponent<BoxCollider>()->setSize({2.5f, 2.6f, 11});
    body = root->addComponent<Rigidbody>();
    body->setMass(11000);
    // Set by hand far below the shell's centre at 0.9, which keeps the tall body from tipping in
    // turns.
    body->setCenterOfMass({0, 0.1f, 0});
    // Front pair first, negative x before positive. The loop keeps this order in both wheels and
    // the controller's list, so an index means the same wheel in each.
    const Vec3 corners[4] = {{-1.05f, 0, 3.6f}, {1.05f, 0, 3.6f}, {-1.05f, 0, -2.8f}, {1.05f, 0, -2.8f}};
    car = root->addComponent<buscar::CarController>();
    for (size_t i = 0; i < 4; ++i) {
      SceneObject* w = engine.createObject("wheel" + std::to_string(i), root);
      w->setLocalPosition(corners[i]);
      auto* wc = w->addComponent<WheelCollider>();
      wc->setRadius(0.5f);
      wc->setSuspensionDistance(0.3f);
      wc->setSpring(180000);
      wc->setDamper(16000);
      wc->setWheelMass(80);
      wheels[i] = wc;
      car->wheelColliders.push_back(Ref<WheelCollider>(wc));
    }
  }

  // A frame need not hold exactly one physics step, so frames run until the world's own step count
  // reaches the target.
  void steps(long n) {
    long target = world.stepCount() + n;
    while (world.stepCount() < target) engine.frame(kFrame);
  }
  // Adding 0.5 rounds to the nearest step; plain truncation could lose one when the division lands
  // just under a whole number.
  void seconds(float s) { steps(long(s / Clock::kFixedDeltaTime + 0.5f)); }

  // The parameters put throttle first, but the controller's input takes steer first. The input
  // overrides the player's until releaseInput.
  void drive(float throttle, float steer = 0, float brake = 0, bool handbrake = false) {
    car->setInput({steer, throttle, brake, handbrake});
  }
  float kmh() const { return car->speedKmh(); }
  Vec3 position() const { return body->object().position(); }
};

}  // namespace mp::test
