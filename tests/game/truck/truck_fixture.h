#pragma once
// A headless truck world for game tests: an engine with physics, input and an
// in-memory preference store, a flat ground, and builders for a four-wheeled
// truck driven by the game's drivetrain or by the kit's controller.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "game/run_state/run_state.h"
#include "game/truck/play/truck_play_types.h"
#include "game/truck/vehicle/truck_audio.h"
#include "game/truck/vehicle/truck_controller.h"
#include "game/truck/vehicle/truck_vehicle_types.h"
#include "kits/truckkit/kit_controller.h"

namespace game::test {

constexpr double kFrame = 1.0 / 60.0;

class TruckWorld : public ::testing::Test {
 protected:
  // Systems first: they outlive the engine's objects.
  std::unique_ptr<mp::PrefStore> store = mp::PrefStore::openInMemory();
  mp::InputSystem input;
  mp::PhysicsWorld world;
  mp::Engine engine;

  TruckWorld() {
    mp::registerPhysicsTypes();
    registerTruckPlayTypes();
    registerTruckVehicleTypes();
    resetRunState();
    mp::Prefs::bind(store.get());
    engine.addSystem(&input);
    engine.addSystem(&world);
  }
  ~TruckWorld() override {
    mp::Prefs::bind(nullptr);
    resetRunState();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  void seconds(double s) { frames(int(s * 60 + 0.5)); }
  mp::InputState& keys() { return input.state(); }

  /// Names the running scene (garage tests) by switching to an empty one.
  void enterScene(const std::string& name) {
    engine.requestSceneSwitch(name, [](mp::Engine&) { return true; });
    frames(1);
  }

  mp::SceneObject* ground(float half = 400) {
    mp::SceneObject* g = engine.createObject("Ground");
    g->setPosition({0, -0.5f, 0});
    g->addComponent<mp::BoxCollider>()->setSize({2 * half, 1, 2 * half});
    return g;
  }

  /// A truck body tagged "Player" with four wheels (front left, front right, rear left, rear right).
  mp::SceneObject* truckBody(mp::Vec3 at, const std::string& name = "Truck") {
    mp::SceneObject* t = engine.createObject(name);
    t->setTag("Player");
    t->setPosition(at);
    t->addComponent<mp::BoxCollider>()->setSize({2.2f, 1.0f, 6});
    t->addComponent<mp::Rigidbody>()->setMass(2500);
    const mp::Vec3 corners[] = {{-1, -0.4f, 2}, {1, -0.4f, 2}, {-1, -0.4f, -2}, {1, -0.4f, -2}};
    const char* names[] = {"FL", "FR", "RL", "RR"};
    for (int i = 0; i < 4; ++i) {
      mp::SceneObject* w = engine.createObject(names[i], t);
      w->setLocalPosition(corners[i]);
      auto* wc = w->addComponent<mp::WheelCollider>();
      wc->setRadius(0.5f);
      wc->setSpring(60000);
      wc->setDamper(6000);
      engine.createObject(std::string(names[i]) + " model", t);
    }
    return t;
  }
  static std::shared_ptr<mp::AudioClip> silence(const std::string& name) {
    return std::make_shared<mp::AudioClip>(name, 1, 22050, std::vector<float>(22050, 0.0f));
  }
  mp::WheelCollider* wheelOf(mp::SceneObject* truck, int i) {
    return truck->child(size_t(i) * 2)->getComponent<mp::WheelCollider>();
  }

  /// A truck with the game's drivetrain (and its sound), control on.
  TruckController* drivetrainTruck(mp::Vec3 at = {0, 1.2f, 0}) {
    mp::SceneObject* t = truckBody(at);
    auto* engineSound = t->addComponent<mp::AudioSource>();
    engineSound->playOnAwake = false;
    auto* audio = t->addComponent<TruckAudio>();
    audio->EngineSound.ptr = silence("engine loop");
    audio->gearShiftClip.ptr = silence("gear shift");
    auto* c = t->addComponent<TruckController>();
    for (int i = 0; i < 4; ++i) {
      c->Wheel_Colliders[size_t(i)] = wheelOf(t, i);
      c->Wheel_Transforms[size_t(i)] = t->child(size_t(i) * 2 + 1);
    }
    c->canControl = true;
    c->CentreOfMass = {0, -0.5f, 0};
    c->gearRatio.assign(size_t(c->numberOfGears), 1.0f);
    return c;
  }

  /// A truck driven by the kit's controller.
  mp::KitController* kitTruck(mp::Vec3 at = {0, 1.2f, 0}) {
    mp::SceneObject* t = truckBody(at);
    auto* k = t->addComponent<mp::KitController>();
    k->steeredWheels = {wheelOf(t, 0), wheelOf(t, 1)};
    k->drivenWheels = {wheelOf(t, 2), wheelOf(t, 3)};
    return k;
  }
};

}  // namespace game::test
