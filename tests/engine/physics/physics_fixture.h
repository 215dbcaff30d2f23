#pragma once
// A small world for physics tests: an engine with a PhysicsWorld, builders for
// static and dynamic boxes, a behaviour that records contact callbacks, and a
// stepper that runs frames until a number of physics steps has passed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace mp::test {

constexpr double kFrame = 1.0 / 60.0;

/// Records every contact callback with the step it came in and the other object's name.
struct ContactLog : Behaviour {
  struct Entry {
    std::string what;   ///< "enter", "stay", "exit", "collision"
    std::string other;  ///< the other collider's object
    long step = 0;
    float relativeSpeed = 0;
  };
  std::vector<Entry> entries;
  PhysicsWorld* world = nullptr;
  std::vector<Entry>* mirror = nullptr;  ///< also written here, for logs that may be destroyed

  long stepNow() const { return world ? world->stepCount() : 0; }
  void onTriggerEnter(Collider& c) override { add({"enter", c.object().name(), stepNow()}); }
  void onTriggerStay(Collider& c) override { add({"stay", c.object().name(), stepNow()}); }
  void onTriggerExit(Collider& c) override { add({"exit", c.object().name(), stepNow()}); }
  void onCollisionEnter(const Collision& c) override {
    add({"collision", c.object->name(), stepNow(), glm::length(c.relativeVelocity)});
  }
  void add(Entry e) {
    if (mirror) mirror->push_back(e);
    entries.push_back(std::move(e));
  }
  int count(const std::string& what) const {
    int n = 0;
    for (auto& e : entries) n += e.what == what;
    return n;
  }
};

class PhysicsFixture : public ::testing::Test {
 protected:
  PhysicsWorld world;  // declared first: it outlives the engine's objects
  Engine engine;

  PhysicsFixture() {
    registerPhysicsTypes();
    engine.addSystem(&world);
  }

  /// Runs frames of 1/60 s until `n` more physics steps have run.
  void steps(long n) {
    long target = world.stepCount() + n;
    while (world.stepCount() < target) engine.frame(kFrame);
  }

  SceneObject* staticBox(const std::string& name, Vec3 position, Vec3 size, Quat rotation = Quat(1, 0, 0, 0)) {
    SceneObject* o = engine.createObject(name);
    o->setWorldPose(position, rotation);
    o->addComponent<BoxCollider>()->setSize(size);
    return o;
  }

  /// A flat ground whose top is at y = 0.
  SceneObject* ground(float half = 100) { return staticBox("ground", {0, -0.5f, 0}, {2 * half, 1, 2 * half}); }

  Rigidbody* dynamicBox(const std::string& name, Vec3 position, Vec3 size = Vec3(1), float mass = 1) {
    SceneObject* o = engine.createObject(name);
    o->setPosition(position);
    o->addComponent<BoxCollider>()->setSize(size);
    auto* rb = o->addComponent<Rigidbody>();
    rb->setMass(mass);
    return rb;
  }

  ContactLog* log(SceneObject* o) {
    auto* l = o->addComponent<ContactLog>();
    l->world = &world;
    return l;
  }
};

}  // namespace mp::test
