/*
 * Restores the static selection record; the option lists become absent again, which differs from
 * being present but empty.
 */
#include "game/play/common_info.h"

namespace game {

void CommonInfo::reset() {
  Leveltoload = 0;
  levelToUnlock = 0;
  endIndexOfMode = 0;
  isOffRoadNigh = false;
  mode.clear();
  currentBusName.clear();
  rewardCategory = RewardCategory::UnlockBus;
  flags.reset();
  stickers.reset();
  steerings.reset();
  horns.reset();
}

}  // namespace game
