/*
 * Calls the registerType of each truck menu class in one place; a behaviour added to these menus
 * needs its own line here to be registered along with them.
 */
#include "game/menus/register_truck_menu_types.h"

#include "game/menus/level_select.h"
#include "game/menus/splash.h"
#include "game/menus/upgrade_system.h"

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
