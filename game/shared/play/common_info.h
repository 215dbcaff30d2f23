#pragma once
// The selection record: what the player chose, carried from the menus into a
// level scene and back within one run. Plain static fields, never saved; a
// fresh process starts with the values below.

#include <optional>
#include <string>
#include <vector>

#include "game/shared/play/option_info.h"
#include "game/shared/play/pref_keys.h"

namespace game {

/// What the pending rewarded ad grants.
enum class RewardCategory { UnlockBus = 0, ForStickers = 1, Coins = 2, Nothing = 3 };

struct CommonInfo {
  // The key and mode texts under the names the game uses; the texts are pref_keys.h's.
  static constexpr const char* COINS = keys::kBusCoins;
  static constexpr const char* GEMS = keys::kGems;
  static constexpr const char* NORMAL_MODE = keys::kNormalMode;
  static constexpr const char* TIMER_MODE = keys::kTimerMode;
  static constexpr const char* FLAG = keys::kFlagChoice;
  static constexpr const char* STEERING = keys::kSteeringChoice;
  static constexpr const char* STICKER = keys::kStickerChoice;
  static constexpr const char* HORN = keys::kHornChoice;
  static constexpr const char* WATCH_AD_TO_UNLCOK = keys::kWatchAdToUnlcok;
  static constexpr const char* VOL = keys::kVolume;
  static constexpr const char* CURRENT_CAR = keys::kCurrentCar;
  static constexpr const char* DESERT = keys::kDesertMode;

  /// Index into the level scene's list of level records.
  static inline int Leveltoload = 0;
  /// The level progress value a win stores (absolute index + 2).
  static inline int levelToUnlock = 0;
  /// Last absolute level index of the chosen mode.
  static inline int endIndexOfMode = 0;
  /// First absolute level index of the chosen mode: where Next starts again
  /// after the mode's last level.
  static inline int startIndexOfMode = 0;
  /// Night variant of the off-road mode.
  static inline bool isOffRoadNigh = false;
  /// "normal" or "timer"; empty until a level is started from the menu.
  static inline std::string mode;
  /// Name of the selected bus; empty until the garage has started.
  static inline std::string currentBusName;
  static inline RewardCategory rewardCategory = RewardCategory::UnlockBus;
  // Option lists of the first bus of the garage catalogue, absent until the
  // garage has started once in this process.
  static inline std::optional<std::vector<FlagInfo>> flags;
  static inline std::optional<std::vector<StickerInfo>> stickers;
  static inline std::optional<std::vector<SteeringInfo>> steerings;
  static inline std::optional<std::vector<HornInfo>> horns;
  /// The garage catalogue's bus names in its order ("currentCar" indexes it),
  /// absent until the garage has started once in this process.
  static inline std::optional<std::vector<std::string>> busNames;

  /// The name of the bus "currentCar" selects: the levels read its saved
  /// options under this name. An index outside the catalogue names the first
  /// bus, as the spawn does; before the garage has run it is currentBusName.
  static std::string chosenBusName();

  /// Back to a fresh process's values; resetRunState() (game/run_state) calls it with the rest.
  static void reset();
};

}  // namespace game
