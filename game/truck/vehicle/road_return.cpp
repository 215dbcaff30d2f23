#include "game/truck/vehicle/road_return.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/image.h"
#include "game/truck/vehicle/trailer.h"
#include "game/truck/vehicle/truck_demo_driver.h"

namespace game {

using namespace mp;

namespace {
/// A truck tipped further than this from upright (cosine of the angle) is not "on the road".
constexpr float kUprightCos = 0.8f;
/// Metres above the remembered road height at which the truck is put back, so it settles onto its wheels.
constexpr float kDropHeight = 0.4f;
}  // namespace

void RoadReturn::registerType() {
  TypeRegistry::global()
      .add<RoadReturn>("RoadReturn")
      .field("areaHalfSize", &RoadReturn::areaHalfSize)
      .field("lowestHeight", &RoadReturn::lowestHeight)
      .field("roadHalfWidth", &RoadReturn::roadHalfWidth)
      .field("fadeSeconds", &RoadReturn::fadeSeconds)
      .field("fade", &RoadReturn::fade)
      .runtime("returning", &RoadReturn::returning)
      .runtime("returns", &RoadReturn::returns)
      .runtime("remembered", &RoadReturn::remembered)
      .runtime("roadPoint", &RoadReturn::roadPoint)
      .runtime("roadHeading", &RoadReturn::roadHeading);
}

bool RoadReturn::outside(Vec3 at) const {
  Vec3 d = at - object().position();
  return std::abs(d.x) > areaHalfSize || std::abs(d.z) > areaHalfSize || at.y < lowestHeight;
}

void RoadReturn::update() {
  if (returning) return;
  SceneObject* truck = engine().findWithTag("Player");
  if (!truck) return;
  if (outside(truck->position())) {
    if (remembered) startRoutine(Return());
    return;
  }
  remember(*truck);
}

// The nearest point of the centre line, when the truck is upright and on the road there.
void RoadReturn::remember(const SceneObject& truck) {
  const TruckRoute* route = object().getComponent<TruckRoute>();
  if (!route || glm::dot(truck.up(), kUp) < kUprightCos) return;
  const Vec3 p = truck.position();
  auto road = route->nearest(p);
  if (!road || road->distance > roadHalfWidth) return;
  remembered = true;
  roadPoint = Vec3(road->point.x, p.y, road->point.z);
  roadHeading = glm::degrees(std::atan2(road->along.x, road->along.z));
}

void RoadReturn::setFade(float alpha) {
  if (Image* img = fade.get()) {
    img->color.a = std::clamp(alpha, 0.0f, 1.0f);
    img->object().setActive(alpha > 0);
  }
}

void RoadReturn::putBack(SceneObject& truck) {
  const Vec3 oldAt = truck.position();
  const Quat oldRot = truck.rotation();
  const Vec3 at = roadPoint + Vec3(0, kDropHeight, 0);
  const Quat rot = glm::angleAxis(glm::radians(roadHeading), kUp);
  auto place = [](SceneObject& o, Vec3 p, Quat q) {
    o.setPosition(p);
    o.setRotation(q);
    if (Rigidbody* b = o.getComponent<Rigidbody>()) {
      b->setVelocity(Vec3(0));
      b->setAngularVelocity(Vec3(0));
      b->wakeUp();
    }
  };
  // A hitched trailer keeps its place behind the truck, or its joint would fling the pair.
  for (Trailer* t : engine().findObjectsOfType<Trailer>()) {
    if (!t->isActive) continue;
    SceneObject& o = t->object();
    Quat toNew = rot * glm::inverse(oldRot);
    place(o, at + toNew * (o.position() - oldAt), toNew * o.rotation());
  }
  place(truck, at, rot);
  ++returns;
}

Routine RoadReturn::Return() {
  returning = true;
  for (float t = 0; t < fadeSeconds; t += Time::unscaledDeltaTime()) {
    setFade(t / fadeSeconds);
    co_await NextFrame{};
  }
  setFade(1);
  if (SceneObject* truck = engine().findWithTag("Player")) putBack(*truck);
  co_await NextFrame{};
  for (float t = 0; t < fadeSeconds; t += Time::unscaledDeltaTime()) {
    setFade(1 - t / fadeSeconds);
    co_await NextFrame{};
  }
  setFade(0);
  returning = false;
}

}  // namespace game
