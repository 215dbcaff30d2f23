/*
 * Keeps a pointer above the bus, turned towards the next place on the route. Each frame it makes
 * sure it holds the route and the bus, picks a target, shows or hides the arrow object, then moves
 * and turns its own object.
 */
#include "game/bus/play/goal_arrow.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "game/bus/play/level_route.h"
#include "game/bus/play/level_triggers.h"

namespace game {

void GoalArrow::registerType() {
  mp::TypeRegistry::global()
      .add<GoalArrow>("GoalArrow")
      .field("height", &GoalArrow::height)
      .field("arrow", &GoalArrow::arrow);
}

void GoalArrow::lateUpdate() {
  // Both lookups repeat until they succeed, since the bus may be spawned after this object exists.
  if (!route_) route_ = engine().findObjectOfType<LevelRoute>();
  if (!bus_) bus_ = engine().findWithTag("Player");
  mp::SceneObject* bus = bus_.get();
  LevelRoute* route = route_.get();
  mp::SceneObject* target = nullptr;
  if (route) {
    for (auto& s : route->stops) {
      CahrAnim* stop = s.get();
      // CahrAnim hides its godRay when the bus arrives, which moves the arrow on to the next stop.
      if (stop && stop->godRay && stop->godRay->activeSelf()) {
        target = &stop->object();
        break;
      }
    }
    if (!target) target = route->goal.get();
  }
  mp::SceneObject* shown = arrow.get();
  bool visible = bus && target;
  if (shown && shown->activeSelf() != visible) shown->setActive(visible);
  if (!visible) return;
  mp::Vec3 from = bus->position() + mp::Vec3(0, height, 0);
  mp::Vec3 to = target->position();
  // Levelled to the arrow's own height, so it turns without tilting.
  to.y = from.y;
  object().setPosition(from);
  // Almost above the target there is no usable direction, so the last heading stays.
  if (glm::length(to - from) > 0.5f) object().lookAt(to);
}

}  // namespace game
