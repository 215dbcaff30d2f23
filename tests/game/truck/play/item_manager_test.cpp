// The score keeper: score and fuel through a level, fuel-out, refuels, pause,
// the best-time rules and the time texts.

#include <climits>

#include "engine/core/time.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/truck/play/item_manager.h"
#include "game/truck/play/pause.h"
#include "game/truck/play/truck_triggers.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

// Drives the level's score keeper through whole levels in simulated frames and reads the outcome
// from its fields, the HUD texts and the stored preferences. A helper stores the starting coins,
// builds the HUD and hands it to the manager; the first frame after that starts the level. Coins,
// fuel, the finish and refuels are triggered by passing the truck's collider straight to the
// trigger's handler, so no test depends on steering into a volume. The manager's state decides
// what still counts: once it has left Running, the fuel and the stored coins have to hold still.
class ItemManagerTest : public TruckWorld {
 protected:
  ItemManager* manager = nullptr;
  SceneObject* fuelOutPanel = nullptr;
  Slider* gauge = nullptr;
  Text *score = nullptr, *fuelText = nullptr, *clock = nullptr;

  ItemManager* level(int coins) {
    // The coins must be stored before the first frame, since the manager takes its opening score
    // from them when it starts.
    Prefs::setInt("Coins", coins);
    fuelOutPanel = engine.createObject("FuelOut");
    // The panel begins hidden, so finding it active later proves that the fuel-out opened it.
    fuelOutPanel->setActive(false);
    gauge = engine.createObject("Gauge")->addComponent<Slider>();
    gauge->minValue = 0;
    gauge->maxValue = 100;
    score = engine.createObject("Score")->addComponent<Text>();
    fuelText = engine.createObject("FuelText")->addComponent<Text>();
    clock = engine.createObject("Clock")->addComponent<Text>();
    manager = engine.createObject("Manager")->addComponent<ItemManager>();
    manager->finishMenu = fuelOutPanel;
    manager->FuelSlider = gauge;
    manager->ScoreText = score;
    manager->FuelText = fuelText;
    manager->timerText = clock;
    return manager;
  }
};

TEST_F(ItemManagerTest, AnAwardThenAFuelOutLeavesTheCoinsAtSixHundred) {
  ground();
  KitController* kit = kitTruck();
  level(500);
  Text* finalScore = engine.createObject("Final Score")->addComponent<Text>();
  // The manager does not start until a frame runs, so references may still be set after the helper
  // has returned.
  manager->FinishMenuText = finalScore;
  frames(1);
  EXPECT_EQ(manager->TotalScore, 500);
  EXPECT_EQ(score->text, "500");
  SceneObject* award = engine.createObject("Coin");
  auto* a = award->addComponent<AwardTrigger>();
  frames(1);
  a->onTriggerEnter(*kit->object().getComponent<Collider>());
  EXPECT_EQ(manager->TotalScore, 600);
  // A full tank lasts 30.3 s, so 40 s is well past the fuel-out.
  seconds(40);
  EXPECT_EQ(manager->state, LevelState::OutOfFuel);
  EXPECT_EQ(Prefs::getInt("Coins"), 600);
  EXPECT_TRUE(fuelOutPanel->activeSelf());
  EXPECT_EQ(finalScore->text, "600") << "the fuel-out panel shows the score";
  EXPECT_FALSE(kit->canControl) << "fuel-out switches the truck's control off";
}

TEST_F(ItemManagerTest, AnAwardOnABalanceAtTheTopLeavesItAtTheTop) {
  ground();
  KitController* kit = kitTruck();
  // The award is worth 100 and just 50 fit below the largest int, so a plain addition would
  // overflow; the total has to stop at 2147483647.
  level(INT_MAX - 50);
  frames(1);
  SceneObject* award = engine.createObject("Coin");
  auto* a = award->addComponent<AwardTrigger>();
  frames(1);
  a->onTriggerEnter(*kit->object().getComponent<Collider>());
  EXPECT_EQ(manager->TotalScore, INT_MAX) << "100 more wrapped to a large debt";
  EXPECT_EQ(score->text, "2147483647");
  seconds(40);
  EXPECT_EQ(Prefs::getInt("Coins"), INT_MAX) << "and so it is stored";
}

// After the fuel-out panel the truck may still roll into a coin or over the
// line; the figure on the panel must stay the one the store keeps.
TEST_F(ItemManagerTest, AfterTheFuelOutNeitherACoinNorTheFinishChangesTheStoredCoins) {
  ground();
  KitController* kit = kitTruck();
  level(500);
  manager->FinishMenuText = engine.createObject("OutScore")->addComponent<Text>();
  auto* coin = engine.createObject("Coin")->addComponent<AwardTrigger>();
  auto* finish = engine.createObject("Finish")->addComponent<FinishTrigger>();
  // 32 s is just past the 30.3 s tank, so the panel has already taken its figure when the coin and
  // the finish are touched.
  seconds(32);
  ASSERT_EQ(manager->state, LevelState::OutOfFuel);
  EXPECT_EQ(manager->FinishMenuText->text, "500");
  Collider& body = *kit->object().getComponent<Collider>();
  coin->onTriggerEnter(body);
  finish->onTriggerEnter(body);
  seconds(8);  // several 3-second saves in slow motion
  EXPECT_EQ(manager->FinishMenuText->text, "500");
  EXPECT_EQ(Prefs::getInt("Coins"), 500) << "the stored coins are the panel's";
  EXPECT_EQ(score->text, "500");
  // The finish must refuse the truck without marking itself as entered.
  EXPECT_FALSE(finish->Entered) << "a truck out of fuel does not finish";
}

TEST_F(ItemManagerTest, FuelRunsOutAfterThirtyPointThreeSecondsIntoSlowMotion) {
  level(0);
  // 30.3 s after the first frame: frame 1 starts the clock, 1818 frames of 1/60 s later it is out.
  frames(1 + 1815);
  // 1815 frames are 30.25 s. The gauge already reads 0, yet the level is still running: it ends
  // when the count drops below zero to -1, not on reaching zero.
  EXPECT_EQ(manager->state, LevelState::Running);
  EXPECT_EQ(manager->TotalFuel, 0);
  EXPECT_EQ(fuelText->text, "0");
  frames(6);
  EXPECT_EQ(manager->state, LevelState::OutOfFuel);
  EXPECT_EQ(manager->TotalFuel, -1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.4343f);
  // The fuel is at -1 here, but the slider's range starts at 0, so its value stays there.
  EXPECT_EQ(gauge->value, 0) << "the gauge holds at its end";
}

TEST_F(ItemManagerTest, ARefuelShowsOneHundredAtTheNextTickAndAFuelAwardSetsOneHundred) {
  ground();
  KitController* kit = kitTruck();
  level(0);
  auto* alarm = engine.createObject("Alarm")->addComponent<AudioSource>();
  // With automatic play off, a playing alarm can only come from the refuel.
  alarm->playOnAwake = false;
  alarm->setClip(silence("alarm"));
  manager->Alarm = alarm;
  auto* station = engine.createObject("Station")->addComponent<ItemTrigger>();
  auto* fuel = engine.createObject("Fuel")->addComponent<AwardTrigger>();
  // The same trigger type gives coins unless told otherwise; this setting turns it into a fuel
  // award.
  fuel->itemType = AwardItem::FualAward;
  seconds(3);
  EXPECT_LT(manager->TotalFuel, 95);
  Collider& body = *kit->object().getComponent<Collider>();
  station->onTriggerEnter(body);
  // A station fills to 101, one above full, so that the next tick's decrement lands on 100 and
  // that is what the HUD shows. A fuel award sets 100 directly.
  EXPECT_EQ(manager->TotalFuel, 101);
  EXPECT_TRUE(alarm->isPlaying());
  // The loop waits for that one tick and gives up after 30 frames, so a stopped fuel clock fails
  // the test instead of hanging it.
  for (int i = 0; i < 30 && manager->TotalFuel == 101; ++i) frames(1);
  EXPECT_EQ(manager->TotalFuel, 100);
  EXPECT_EQ(fuelText->text, "100");
  seconds(3);
  // The raw pointer would dangle once the award is destroyed; the Ref turns false instead, which
  // makes the removal testable.
  Ref<AwardTrigger> award = fuel;
  fuel->onTriggerEnter(body);
  EXPECT_EQ(manager->TotalFuel, 100);
  frames(1);
  EXPECT_FALSE(award) << "an award is gone once taken";
}

TEST_F(ItemManagerTest, PauseStopsTheClockTheFuelAndTheSave) {
  level(50);
  seconds(2);
  auto* pause = engine.createObject("Pause")->addComponent<Pause>();
  pause->PauseMenu = engine.createObject("PausePanel");
  pause->PauseMenu->setActive(false);
  pause->SetPause();
  float clockAt = manager->guiTime;
  int fuelAt = manager->TotalFuel;
  // Scoring while paused makes a save visible: the store must keep 50 for the ten seconds and move
  // to 75 only after the game resumes.
  manager->AddScore(25);
  seconds(10);
  EXPECT_TRUE(pause->PauseMenu->activeSelf());
  EXPECT_EQ(manager->guiTime, clockAt);
  EXPECT_EQ(manager->TotalFuel, fuelAt);
  EXPECT_EQ(Prefs::getInt("Coins"), 50) << "no save while paused";
  pause->Resume();
  // The save comes every 3 s, so 3.1 s of running time is enough to see one.
  seconds(3.1);
  EXPECT_EQ(Prefs::getInt("Coins"), 75);
  EXPECT_GT(manager->guiTime, clockAt + 3);
}

TEST_F(ItemManagerTest, LosingFocusPausesOnlyARunningLevel) {
  level(0);
  auto* pause = engine.createObject("Pause")->addComponent<Pause>();
  frames(2);
  engine.notifyFocus(false);
  EXPECT_EQ(Time::timeScale(), 0);
  // The time scale has to be back at 1 before the second loss of focus, or a leftover pause would
  // look like a new one.
  pause->Resume();
  manager->markFinished();
  engine.notifyFocus(false);
  EXPECT_EQ(Time::timeScale(), 1) << "a finished level stays on its finish panel";
}

TEST_F(ItemManagerTest, AFinishedLevelKeepsItsFuelPastTheFuelsLife) {
  level(0);
  frames(1);
  seconds(5);
  manager->markFinished();
  // Five seconds of driving have used some fuel, so this is a partly empty tank that must neither
  // drain nor refill afterwards.
  const int fuel = manager->TotalFuel;
  seconds(40);  // past the 30.3 s a full tank lasts
  EXPECT_EQ(manager->state, LevelState::Finished);
  EXPECT_EQ(manager->TotalFuel, fuel);
  EXPECT_FALSE(fuelOutPanel->activeSelf());
}

TEST_F(ItemManagerTest, BestTimeKeepsTheShorterTimeMinutesFirst) {
  // Minutes are compared before seconds. Against a stored 2:10, a run of 3:05 has fewer seconds
  // but must not replace it, while 1:50 has more seconds and replaces both parts.
  struct Case {
    const char* what;
    bool stored;
    float storedMin, storedSec;
    float min, sec;
    float wantMin, wantSec;
  };
  const Case cases[] = {
      {"the first finish stores whatever it is", false, 0, 0, 9, 59, 9, 59},
      {"a slower finish leaves it", true, 2, 10, 3, 5, 2, 10},
      {"same minutes, fewer seconds: the seconds only", true, 2, 40, 2, 12, 2, 12},
      {"same minutes, more seconds: unchanged", true, 2, 12, 2, 40, 2, 12},
      {"fewer minutes replace both", true, 2, 10, 1, 50, 1, 50},
  };
  level(0);
  // The level number forms the end of the key names, so level 4 uses Minutes4, Seconds4 and
  // First4.
  Prefs::setInt("LevelID", 4);
  for (const Case& k : cases) {
    // A 3 under First4 says that a best time exists; anything else makes the next finish store its
    // time without comparing. Without this marker the zeros of an empty store would look like an
    // unbeatable 0:00.
    Prefs::setInt("First4", k.stored ? 3 : 0);
    Prefs::setFloat("Minutes4", k.storedMin);
    Prefs::setFloat("Seconds4", k.storedSec);
    manager->minutes = k.min;
    manager->seconds = k.sec;
    manager->SaveBestTime();
    EXPECT_EQ(Prefs::getFloat("Minutes4"), k.wantMin) << k.what;
    EXPECT_EQ(Prefs::getFloat("Seconds4"), k.wantSec) << k.what;
    EXPECT_EQ(Prefs::getInt("First4"), 3) << k.what;
  }
  EXPECT_FALSE(Prefs::hasKey("Minutes0")) << "the level's own keys only";
  // A store that has seen no level yet: level 0's first finish.
  Prefs::deleteAll();
  // With the store emptied, LevelID reads as 0, so the time must land under the keys that end in
  // 0.
  manager->minutes = 4;
  manager->seconds = 20;
  manager->SaveBestTime();
  EXPECT_EQ(Prefs::getFloat("Minutes0"), 4);
  EXPECT_EQ(Prefs::getFloat("Seconds0"), 20);
  EXPECT_EQ(Prefs::getInt("First0"), 3);
}

TEST(TimeTexts, ClockAndPanelTexts) {
  struct Case {
    float seconds;
    const char* text;
  };
  for (Case k : {Case{0, "00:00"}, Case{59.9f, "00:59"}, Case{60, "01:00"}, Case{65.4f, "01:05"}, Case{70, "01:10"}, Case{600, "10:00"},
                 Case{760, "12:40"}, Case{6000, "100:00"}}) {
    // The time is split as whole minutes and whole leftover seconds: 760 s gives 12 and 40, hence
    // "12:40". Minutes are padded to two digits but not cut to them, so 6000 s gives "100:00".
    float m = std::floor(k.seconds / 60), s = std::floor(std::fmod(k.seconds, 60.0f));
    EXPECT_EQ(ItemManager::clockText(m, s), k.text) << k.seconds;
    EXPECT_EQ(ItemManager::timeText(m, s), k.text) << k.seconds;
  }
  EXPECT_EQ(ItemManager::timeText(1, 5.8f), "01:05") << "seconds round down";
}

TEST_F(ItemManagerTest, TheClockRunsOnGameTime) {
  level(0);
  // An ordinary tank would end the level at 30.3 s, before the clock could reach its first minute.
  manager->TotalFuel = 100000;
  frames(1);
  // 59.9 s must still read 00:59, and another 0.2 s crosses the minute at 60.1 s.
  seconds(59.9);
  EXPECT_EQ(clock->text, "00:59");
  seconds(0.2);
  EXPECT_EQ(clock->text, "01:00");
  EXPECT_EQ(manager->ReadBestTime(), "00:00") << "no best time stored yet";
}

}  // namespace
}  // namespace game::test
