/*
 * Counts how long the truck has been tipped over and, once the delay is reached, sets it upright
 * and at rest. A step spent upright clears the count, so separate short tips do not add up. The
 * target point and heading come from place, and a downward ray then corrects the height before the
 * pose is written.
 */
#include "game/truck/vehicle/truck_righting.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/raycast_hit.h"
#include "engine/physics/rigid_body.h"
#include "game/truck/vehicle/truck_demo_driver.h"

namespace game {

using namespace mp;

void TruckRighting::registerType() {
  TypeRegistry::global()
      .add<TruckRighting>("TruckRighting")
      .field("delay", &TruckRighting::delay).atLeast(0)
      .field("drop", &TruckRighting::drop).atLeast(0)
      .runtime("timesRighted", &TruckRighting::timesRighted);
}

// The truck's own position and level heading are the fallback; kForward replaces the heading when
// the truck points almost straight up or down.
void TruckRighting::place(Vec3& position, Vec3& heading) const {
  position = object().position();
  Vec3 f = object().forward();
  heading = glm::length(Vec3(f.x, 0, f.z)) > 1e-3f ? glm::normalize(Vec3(f.x, 0, f.z)) : kForward;
  TruckRoute* route = engine().findObjectOfType<TruckRoute>();
  if (!route) return;
  if (auto road = route->nearest(position)) {
    position = road->point;
    heading = road->along;
  }
}

void TruckRighting::fixedUpdate() {
  Rigidbody* body = getComponent<Rigidbody>();
  if (!body) return;
  // up().y is the cosine of the lean, so the 0.5 limit is 60 degrees: a lean of 70 gives about
  // 0.34 and counts.
  overSeconds_ = object().up().y < kOverUp ? overSeconds_ + Time::deltaTime() : 0.0f;
  if (overSeconds_ < delay) return;
  overSeconds_ = 0;
  Vec3 at, heading;
  place(at, heading);
  // Down onto the ground from well above, past the truck's own colliders.
  if (auto* world = engine().system<PhysicsWorld>()) {
    Vec3 from = at + Vec3(0, 60, 0);
    RaycastHit hit;
    // A hit on the truck itself restarts the ray 1 cm lower. After four such hits, or a miss, at.y
    // keeps the height from place.
    for (int tries = 0; tries < 4 && world->raycast(from, -kUp, 200, ~0u, hit); ++tries) {
      if (hit.rigidbody != body) {
        at.y = hit.point.y;
        break;
      }
      from = hit.point - Vec3(0, 0.01f, 0);
    }
  }
  float yaw = std::atan2(heading.x, heading.z);
  object().setWorldPose(at + Vec3(0, kRideHeight + drop, 0), glm::angleAxis(yaw, kUp));
  body->setVelocity(Vec3(0));
  body->setAngularVelocity(Vec3(0));
  ++timesRighted;
}

}  // namespace game
