/*
 * Gathers the registration calls for truck levels: the truck kit's own types first, then the
 * game's behaviours that run beside them.
 */
#include "game/play/truck_play_types.h"

#include "game/play/item_manager.h"
#include "game/play/level_follow_camera.h"
#include "game/play/level_stars.h"
#include "game/play/overlay_clearance.h"
#include "game/play/pause.h"
#include "game/play/timer_up.h"
#include "game/play/truck_hints.h"
#include "game/play/truck_triggers.h"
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
  AwardTrigger::registerType();
  SwampTrigger::registerType();
  LevelFollowCamera::registerType();
  OverlayClearance::registerType();
  // Shared with registerPlayTypes(), so the star types are registered whichever of the two lists
  // is used.
  registerStarTypes();
  TruckHints::registerType();
}

}  // namespace game
