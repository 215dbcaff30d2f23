/*
 * Gathers the registration calls of the bus level's behaviours into one function, so start-up code
 * needs a single call. A behaviour added to these levels needs its own line here.
 */
#include "game/play/register_play_types.h"

#include "game/play/bus_autopilot.h"
#include "game/play/bus_camera.h"
#include "game/play/daylight_only.h"
#include "game/play/goal_arrow.h"
#include "game/play/level_route.h"
#include "game/play/level_stars.h"
#include "game/play/level_triggers.h"
#include "game/play/terrain_surface.h"
#include "game/play/mode_manager.h"
#include "game/play/ui_manager.h"

namespace game {

void registerPlayTypes() {
  GameManagerOffroad::registerType();
  ParkingCityDesertManager::registerType();
  PikcupManager::registerType();
  UIManager::registerType();
  GameWin::registerType();
  gamelose::registerType();
  rotaer::registerType();
  Pickup::registerType();
  CahrAnim::registerType();
  animController::registerType();
  BusCamera::registerType();
  GoalArrow::registerType();
  LevelRoute::registerType();
  TerrainSurface::registerType();
  BusAutopilot::registerType();
  DaylightOnly::registerType();
  // registerTruckPlayTypes() makes this call too, so either list brings in the star types without
  // the other.
  registerStarTypes();
}

}  // namespace game
