/*
 * Fills the type registry for the menus and connects rewards to the objects that show them.
 */
#include "game/bus/menus/register_menu_types.h"

#include "game/bus/menus/bus_selection.h"
#include "game/bus/menus/level_manager.h"
#include "game/bus/menus/main_menu_manager.h"
#include "game/bus/menus/rotator_zone.h"
#include "game/shared/ads/ad_manager.h"
#include "game/shared/ads/reward_receivers.h"
#include "kits/adservices/ad_video.h"

namespace game {

void registerMenuTypes() {
  MainMenuManager::registerType();
  BusSelection::registerType();
  LevelManager::registerType();
  RotatorZone::registerType();
  Rotator::registerType();
  AdManager::registerType();
  mp::ads::AdVideo::registerType();
  // The receivers capture nothing and look up the instance when called, so they can be set before
  // a menu exists, and a reward that finds no live menu or garage is dropped without effect here.
  RewardReceivers::updateCoins = [] {
    if (MainMenuManager* m = MainMenuManager::instance.get()) m->UpdateCoins();
  };
  RewardReceivers::unlockStickers = [] {
    if (BusSelection* g = BusSelection::instnace.get()) g->UnlockStickers();
  };
  RewardReceivers::unlockBus = [] {
    if (BusSelection* g = BusSelection::instnace.get()) g->UnlockBusByReward();
  };
}

}  // namespace game
