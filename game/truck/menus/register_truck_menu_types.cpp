/*
 * Enters the truck menu's component types in the type registry by calling each one's own
 * registerType, which is where its fields and operations are bound to their names.
 */
#include "game/truck/menus/register_truck_menu_types.h"

#include "game/truck/menus/level_select.h"
#include "game/truck/menus/splash.h"
#include "game/truck/menus/upgrade_system.h"

namespace game {

void registerTruckMenuTypes() {
  Splash::registerType();
  MainMenu::registerType();
  MainUtility::registerType();
  ControllSelection::registerType();
  LevelSelect::registerType();
  VehicleSelect::registerType();
  LevelLoader::registerType();
  UpgradeSystem::registerType();
  UpgradeLoader::registerType();
  ColorPicker::registerType();
  ColorLoader::registerType();
}

}  // namespace game
