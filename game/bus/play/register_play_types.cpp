/*
 * Makes the level-play behaviours known to the type registry through one call. Nothing here
 * registers itself: a new behaviour needs its own line in the list, and its registerType()
 * supplies the type name and fields. The star types come last, through a function of their own
 * that covers them together.
 */
#include "game/bus/play/register_play_types.h"

#include "game/bus/play/bus_autopilot.h"
#include "game/bus/play/bus_camera.h"
#include "game/bus/play/daylight_only.h"
#include "game/bus/play/goal_arrow.h"
#include "game/bus/play/level_route.h"
#include "game/bus/play/level_triggers.h"
#include "game/bus/play/mode_manager.h"
#include "game/bus/play/terrain_surface.h"
#include "game/bus/play/ui_manager.h"
#include "game/shared/play/level_stars.h"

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
  registerStarTypes();
}

}  // namespace game
