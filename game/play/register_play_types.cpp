#include "game/play/register_play_types.h"

#include "game/play/level_triggers.h"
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
}

}  // namespace game
