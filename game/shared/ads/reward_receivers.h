#pragma once
// Where the reward dispatch hands its grants: the menus fill these in when
// their types register, so the ad layer needs nothing of the menus. An empty
// receiver, or one whose menu is not live, grants nothing.

#include <functional>

namespace game {

struct RewardReceivers {
  /// Refreshes the coin labels of the live main menu.
  static inline std::function<void()> updateCoins;
  /// The live garage's UnlockStickers.
  static inline std::function<void()> unlockStickers;
  /// The live garage's UnlockBusByReward.
  static inline std::function<void()> unlockBus;
};

}  // namespace game
