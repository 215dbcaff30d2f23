/*
 * Restores the selection record and turns the saved car index into a bus name. After a reset
 * busNames is absent, so chosenBusName returns currentBusName, which is empty until set again.
 */
#include "game/shared/play/common_info.h"

#include "engine/prefs/prefs.h"

namespace game {

void CommonInfo::reset() {
  Leveltoload = 0;
  levelToUnlock = 0;
  endIndexOfMode = 0;
  startIndexOfMode = 0;
  isOffRoadNigh = false;
  mode.clear();
  currentBusName.clear();
  rewardCategory = RewardCategory::UnlockBus;
  flags.reset();
  stickers.reset();
  steerings.reset();
  horns.reset();
  busNames.reset();
}

std::string CommonInfo::chosenBusName() {
  if (!busNames || busNames->empty()) return currentBusName;
  int i = mp::Prefs::getInt(CURRENT_CAR, 0);
  return (*busNames)[i >= 0 && size_t(i) < busNames->size() ? size_t(i) : 0];
}

}  // namespace game
