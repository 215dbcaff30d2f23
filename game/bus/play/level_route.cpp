/*
 * Binds the route's lists and its goal to the names under which the registry knows them; the data
 * is used by other behaviours.
 */
#include "game/bus/play/level_route.h"

#include "engine/core/registry.h"
#include "game/bus/play/level_triggers.h"

namespace game {

void LevelRoute::registerType() {
  mp::TypeRegistry::global()
      .add<LevelRoute>("LevelRoute")
      .field("waypoints", &LevelRoute::waypoints)
      .field("speeds", &LevelRoute::speeds)
      .field("stopAt", &LevelRoute::stopAt)
      .field("stops", &LevelRoute::stops)
      .field("goal", &LevelRoute::goal);
}

}  // namespace game
