// Every composite key rule with its exact text, and the selection record's
// fresh-process values.

#include <gtest/gtest.h>

#include "game/shared/play/common_info.h"
#include "game/shared/play/pref_keys.h"

namespace game {
namespace {

// Expected texts are written out as literals, odd spellings and capitals included. Stored values
// are found by these strings, so a changed letter would make a saved value look absent.
TEST(Keys, CompositeKeysHaveTheirExactText) {
  struct Case {
    std::string built, expected;
  };
  // The older keys join their parts with no separator and spell the flag False or True, so scene,
  // mode, flag and end index 9 run together as "Parking Mode citynormalFalse9". The keys starting
  // with "mp." put dots between the parts and write the same flag as day or night.
  const Case cases[] = {
      {keys::busOwned("Bus1"), "Bus1"},
      {keys::remainingAds("Bus3"), "Bus3watchAdToUnlcok"},
      {keys::optionUnlock("Germany", "Bus2"), "GermanyBus2"},
      {keys::optionChoice("Bus2", CommonInfo::FLAG), "Bus2thisFlag"},
      {keys::optionChoice("Bus2", CommonInfo::STEERING), "Bus2thisSteering"},
      {keys::optionChoice("Bus2", CommonInfo::STICKER), "Bus2thisSticker"},
      {keys::optionChoice("Bus2", CommonInfo::HORN), "Bus2thisHorn"},
      // city and desert parking share a scene and differ by end index
      {keys::levelProgress("Parking Mode city", "normal", false, 9), "Parking Mode citynormalFalse9"},
      {keys::levelProgress("Parking Mode city", "normal", false, 19), "Parking Mode citynormalFalse19"},
      {keys::levelProgress("Parking Mode city", "timer", false, 9), "Parking Mode citytimerFalse9"},
      // off-road by day and by night differ by the flag
      {keys::levelProgress("Pickup MOde Offroad", "normal", true, 9), "Pickup MOde OffroadnormalTrue9"},
      {keys::levelProgress("Pickup MOde Offroad", "normal", false, 9), "Pickup MOde OffroadnormalFalse9"},
      {keys::level(0), "Level0"},
      {keys::level(12), "Level12"},
      {keys::minutes(3), "Minutes3"},
      {keys::seconds(3), "Seconds3"},
      {keys::first(3), "First3"},
      {keys::truck(0), "Truck0"},
      {keys::truckColor(2), "TruckColor2"},
      {keys::engine(1), "Engine1"},
      {keys::speed(1), "Speed1"},
      {keys::fuel(10), "Fuel10"},
      {keys::truckColor(std::string_view("3")), "TruckColor3"},  // a truck model's id text, as written
      // keys of our own
      {keys::busStars("Parking Mode city", "normal", false, 0), "mp.stars.bus.Parking Mode city.normal.day.0"},
      {keys::busStars("Pickup MOde Offroad", "timer", true, 17), "mp.stars.bus.Pickup MOde Offroad.timer.night.17"},
      {keys::truckStars(4), "mp.stars.truck.4"},
      {keys::controlKey("Brake"), "mp.controls.key.Brake"},
      {keys::hintsSeen(keys::kHintsBusParking), "mp.hints.bus.parking"},
      {keys::hintsSeen(keys::kHintsBusPickup), "mp.hints.bus.pickup"},
      {keys::hintsSeen(keys::kHintsTruck), "mp.hints.truck"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// The selection record's names and the key header's name the texts as stored.
TEST(Keys, TheSelectionRecordNamesTheKeyHeadersTexts) {
  struct Case {
    const char *alias, *key, *stored;
  };
  // Each row gives the selection record's name, the key header's name and the literal text the two
  // must share.
  const Case cases[] = {
      {CommonInfo::COINS, keys::kBusCoins, "coins"},
      {CommonInfo::GEMS, keys::kGems, "gems"},
      {CommonInfo::VOL, keys::kVolume, "vol"},
      {CommonInfo::CURRENT_CAR, keys::kCurrentCar, "currentCar"},
      {CommonInfo::WATCH_AD_TO_UNLCOK, keys::kWatchAdToUnlcok, "watchAdToUnlcok"},
      {CommonInfo::FLAG, keys::kFlagChoice, "thisFlag"},
      {CommonInfo::STEERING, keys::kSteeringChoice, "thisSteering"},
      {CommonInfo::STICKER, keys::kStickerChoice, "thisSticker"},
      {CommonInfo::HORN, keys::kHornChoice, "thisHorn"},
      {CommonInfo::NORMAL_MODE, keys::kNormalMode, "normal"},
      {CommonInfo::TIMER_MODE, keys::kTimerMode, "timer"},
      {CommonInfo::DESERT, keys::kDesertMode, "desert"},
  };
  // EXPECT_STREQ compares characters, not pointers, so the two constants may live at different
  // addresses. Checking both against the literal also catches a change made to the two of them
  // together.
  for (const Case& c : cases) {
    EXPECT_STREQ(c.alias, c.stored);
    EXPECT_STREQ(c.key, c.stored);
  }
}

// The two balances differ by the case of one letter, "coins" for the bus and "Coins" for the
// truck. Changing the case of either, or comparing keys without regard to case, would merge the
// two purses.
TEST(Keys, BusAndTruckCoinBalancesAreSeparateKeys) {
  EXPECT_STREQ(CommonInfo::COINS, "coins");
  EXPECT_STREQ(keys::kTruckCoins, "Coins");
  EXPECT_TRUE(keys::isYes(3));
  // A stored 1 does not count as yes, so a flag saved as an ordinary true would read as no.
  EXPECT_FALSE(keys::isYes(1)) << "the truck scenes compare with 3";
}

// The record is static and outlives a single test. Three fields are moved off their initial values
// first, so reset() has something to undo; the remaining fields are checked for the value it
// leaves.
TEST(CommonInfo, AFreshProcessStartsWithTheInitialValues) {
  CommonInfo::Leveltoload = 4;
  CommonInfo::rewardCategory = RewardCategory::Coins;
  // An empty list is still a present value. The has_value() check below therefore needs reset() to
  // remove the list, and emptying it would not be enough.
  CommonInfo::flags = std::vector<FlagInfo>{};
  CommonInfo::reset();
  EXPECT_EQ(CommonInfo::Leveltoload, 0);
  EXPECT_EQ(CommonInfo::levelToUnlock, 0);
  EXPECT_EQ(CommonInfo::endIndexOfMode, 0);
  EXPECT_FALSE(CommonInfo::isOffRoadNigh);
  EXPECT_TRUE(CommonInfo::mode.empty());
  EXPECT_TRUE(CommonInfo::currentBusName.empty());
  EXPECT_EQ(CommonInfo::rewardCategory, RewardCategory::UnlockBus);
  EXPECT_FALSE(CommonInfo::flags.has_value()) << "absent until the garage starts";
  EXPECT_FALSE(CommonInfo::steerings.has_value());
  // Pins the number behind the last checked name, so inserting or reordering enumerators ahead of
  // it shows up here.
  EXPECT_EQ(int(RewardCategory::Nothing), 3);
}

}  // namespace
}  // namespace game
