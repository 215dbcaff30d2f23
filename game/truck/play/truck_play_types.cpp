/*
 * Adds the truck kit's types to the registry, then those of the level itself, so that the kit's
 * come before LevelFollowCamera, which is registered as a kind of ChaseCamera.
 */
#include "game/truck/play/truck_play_types.h"

#include "game/shared/play/level_stars.h"
#include "game/truck/play/item_manager.h"
#include "game/truck/play/level_follow_camera.h"
#include "game/truck/play/overlay_clearance.h"
#include "game/truck/play/pause.h"
#include "game/truck/play/timer_up.h"
#include "game/truck/play/truck_hints.h"
#include "game/truck/play/truck_triggers.h"
#include "kits/truckkit/truck_kit.h"

namespace game {

void registerTruckPlayTypes() {
  mp::registerTruckKitTypes();
  ItemManager::registerType();
  TimerUp::registerType();
  Pause::registerType();
  FinishTrigger::registerType();
  ItemTrigger::registerType();
  Item::registerType();
  // Also registers the AwardItem enum, which has no call of its own here.
  AwardTrigger::registerType();
  SwampTrigger::registerType();
  LevelFollowCamera::registerType();
  OverlayClearance::registerType();
  registerStarTypes();
  TruckHints::registerType();
}

}  // namespace game
