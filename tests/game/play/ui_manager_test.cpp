// The level HUD: its start, the countdown text, the win and loss flows, the
// progress key, the buttons, and a second outcome while one is pending.

#include <climits>

#include "engine/audio/audio_listener.h"
#include "engine/core/time.h"
#include "game/play/pref_keys.h"
#include "kits/buscar/car_controller.h"
#include "level_fixture.h"

namespace game::test {
namespace {

using UIManagerTest = LevelFixture;

// The minutes are split off before the seconds are rounded, and the seconds are written without a
// leading zero. So 65 reads 1:5, and 59.6 stays in minute 0 and reads 0:60. Halves go to the even
// second: 0.5 gives 0 and 1.5 gives 2.
TEST(UIManagerText, SetTimerWritesMinutesAndRoundedSeconds) {
  struct Case {
    float timer;
    const char* text;
  };
  for (Case c : {Case{65, "1:5"}, Case{59.6f, "0:60"}, Case{0.5f, "0:0"}, Case{1.5f, "0:2"}, Case{600, "10:0"},
                 Case{30, "0:30"}})
    EXPECT_EQ(UIManager::timerTextFor(c.timer), c.text) << c.timer;
}

TEST_F(UIManagerTest, AFreshHudHidesItsPanelsRestoresVolumeAndRunsTimeEvenAfterAFrozenScene) {
  mp::Prefs::setFloat("vol", 0.25f);
  // Stands for a scene left while its end panel had time stopped. The scale is global, so the new
  // HUD must set it back to 1 or the level would never move.
  mp::Time::setTimeScale(0);
  makeHud();
  EXPECT_EQ(UIManager::instance.get(), hud);
  for (auto* p : {loadingPanel, timerPanel, pausedPanel, winPanel, losePanel}) EXPECT_FALSE(p->activeSelf()) << p->name();
  EXPECT_EQ(timerText->text, "");
  EXPECT_FLOAT_EQ(mp::AudioListener::volume(), 0.25f);
  EXPECT_EQ(mp::Time::timeScale(), 1);
  EXPECT_EQ(mp::buscar::ControllerSettings::mainControllerType, mp::buscar::MainControllerType::Mobile);
  EXPECT_EQ(steeringImage->sprite.get(), nullptr) << "no option lists: the editor's picture stays";
  // Puts the global listener volume back for the tests that follow.
  mp::AudioListener::setVolume(1);
}

TEST_F(UIManagerTest, TheControlButtonsChooseTheMobileControllerType) {
  makeHud();
  using T = mp::buscar::MobileControllerType;
  struct Case {
    void (UIManager::*button)();
    T type;
  };
  for (Case c : {Case{&UIManager::GyroButtonClick, T::Gyro}, Case{&UIManager::SteeringButtonClick, T::SteeringWheel},
                 Case{&UIManager::JoyStickButtonClick, T::Joystick}, Case{&UIManager::ArrowButtonClick, T::TouchScreen}}) {
    // The buttons are called as member pointers on the same HUD one after another, so each choice
    // must replace the one before it.
    std::invoke(c.button, hud);
    EXPECT_EQ(mp::buscar::ControllerSettings::mobileControllerType, c.type);
  }
}

TEST_F(UIManagerTest, AWinPaysOnlyWhenAllowedRaisesProgressOnlyUpwardAndShowsThePanelLater) {
  struct Case {
    bool reward;
    // With -1 the key is not written at all, so the win meets an empty store.
    int stored;  // -1: never written
    int want;
  };
  // Each win offers 5. It replaces a stored 4 or a missing key, and leaves 7 and 5 alone, with or
  // without the reward.
  const Case cases[] = {{true, 4, 5}, {true, 7, 7}, {false, -1, 5}, {false, 5, 5}};
  // Scene name, mode, the night flag as False, and the mode's end index, run together. The test
  // builds the key by hand so that a changed format shows up here.
  const std::string key = "Parking Mode citynormalFalse9";
  for (const Case& c : cases) {
    enterScene("Parking Mode city");
    // Wipes the last round's coins as well, so each reward is measured from 0.
    mp::Prefs::deleteAll();
    if (c.stored >= 0) mp::Prefs::setInt(key, c.stored);
    CommonInfo::mode = "normal";
    CommonInfo::endIndexOfMode = 9;
    CommonInfo::Leveltoload = 3;
    CommonInfo::levelToUnlock = 5;
    makeHud(c.reward);
    frames(1);
    hud->GameWin();
    // Pay and progress are checked straight after GameWin, before the clock moves: neither waits
    // for the panel.
    int coins = mp::Prefs::getInt("coins");
    if (c.reward) {
      EXPECT_GE(coins, 200);
      EXPECT_LE(coins, 300);
    } else {
      EXPECT_EQ(coins, 0);
    }
    EXPECT_EQ(mp::Prefs::getInt(key), c.want);
    // The panel must come between 1.05 and 1.15 seconds after the win, and time stops only when it
    // does. The next round's HUD sets time running again.
    seconds(1.05);
    EXPECT_FALSE(winPanel->activeSelf());
    EXPECT_EQ(mp::Time::timeScale(), 1);
    seconds(0.1);
    EXPECT_TRUE(winPanel->activeSelf());
    EXPECT_EQ(mp::Time::timeScale(), 0);
  }
}

TEST_F(UIManagerTest, AWinOnABalanceAtTheTopLeavesItAtTheTop) {
  enterScene("Parking Mode city");
  // Only 100 below the top, so any reward from 200 up has to stop at INT_MAX.
  mp::Prefs::setInt("coins", INT_MAX - 100);
  makeHud(true);
  frames(1);
  hud->GameWin();
  EXPECT_EQ(mp::Prefs::getInt("coins"), INT_MAX) << "200 to 300 more wrapped to a large debt";
}

TEST_F(UIManagerTest, DesertAndNightKeepTheirOwnProgress) {
  struct Case {
    const char* scene;
    bool night;
    int end;
    const char* key;
  };
  // The two rounds differ in scene and in the night flag, and both show in the key. The same
  // unlock number, 14, must land under a different key each time.
  for (Case c : {Case{"Parking Mode city", false, 19, "Parking Mode citytimerFalse19"},
                 Case{"Pickup MOde Offroad", true, 19, "Pickup MOde OffroadtimerTrue19"}}) {
    enterScene(c.scene);
    CommonInfo::mode = "timer";
    CommonInfo::isOffRoadNigh = c.night;
    CommonInfo::endIndexOfMode = c.end;
    CommonInfo::levelToUnlock = 14;
    makeHud();
    frames(1);
    hud->GameWin();
    EXPECT_EQ(mp::Prefs::getInt(c.key), 14) << c.key;
    EXPECT_EQ(mp::Prefs::getInt(std::string(c.scene) + "timerFalse9"), 0);
    // Removes the old HUD with everything else before the next round builds its own.
    for (auto* r : engine.roots()) engine.destroy(r);
    frames(1);
  }
}

TEST_F(UIManagerTest, ASecondOutcomeWhileOneIsPendingIsIgnored) {
  enterScene("Parking Mode city");
  makeHud();
  frames(1);
  hud->GameWin();
  int coins = mp::Prefs::getInt("coins");
  // Still within the wait for the win panel, so the outcome is decided but nothing is on screen
  // yet.
  seconds(0.5);
  hud->GameWin();
  hud->GameOver();
  // The other way into a loss, run as a routine; it too must give way to the pending win.
  hud->startRoutine(hud->WaitThenGameOver());
  EXPECT_EQ(mp::Prefs::getInt("coins"), coins) << "one win pays once";
  seconds(2);
  EXPECT_TRUE(winPanel->activeSelf());
  EXPECT_FALSE(losePanel->activeSelf());
}

TEST_F(UIManagerTest, TheLossShowsItsPanelOneSecondLaterAndChangesNoKey) {
  enterScene("Parking Mode city");
  makeHud();
  frames(1);
  hud->GameOver();
  seconds(0.95);
  EXPECT_FALSE(losePanel->activeSelf());
  seconds(0.1);
  EXPECT_TRUE(losePanel->activeSelf());
  EXPECT_EQ(mp::Time::timeScale(), 0);
  // An empty store after the whole flow means that neither the start nor the loss wrote a
  // preference.
  EXPECT_EQ(store->size(), 0u);
}

// A bus that ends up on its side loses the level with its own reason; one
// that only leans, or lies on its side for less than a second, does not.
TEST_F(UIManagerTest, ABusOnItsSideLosesTheLevelAndTheLossPanelSaysWhy) {
  struct Case {
    const char* name;
    float lean;  ///< degrees about the bus's forward axis
    double seconds;
    bool lost;
  };
  // Together the rows fix both limits: 40 degrees is never a tip however long it lasts, and 90
  // degrees counts only when it lasts longer than half a second.
  for (Case c : {Case{"on its side", 90, 3, true}, Case{"leaning hard", 40, 3, false}, Case{"on its side, briefly", 90, 0.5, false}}) {
    SCOPED_TRACE(c.name);
    enterScene("Parking Mode city");
    makeHud();
    mp::Text* reason = loseReason;
    mp::SceneObject* bus = engine.createObject("Bus");
    bus->setRotation(glm::angleAxis(glm::radians(c.lean), mp::kForward));
    auto* body = bus->addComponent<mp::Rigidbody>();
    // Keeps the bus from falling out of the lean it was given.
    body->setUseGravity(false);
    bus->addComponent<mp::buscar::CarController>();
    hud->currentBus = body;
    frames(1);
    // Checked in each round, so a reason can't be carried over from the lost round before.
    EXPECT_EQ(reason->text, "") << "a fresh HUD gives no reason";
    seconds(c.seconds);
    // Identity rotation, w first: the bus stands upright again before the lean counts.
    if (c.seconds < 1) bus->setRotation(mp::Quat(1, 0, 0, 0));  // back on its wheels in time
    // Covers the wait for the panel after a loss, and gives a wrong loss time to show in the other
    // two rounds.
    seconds(2.5);
    EXPECT_EQ(losePanel->activeSelf(), c.lost);
    EXPECT_EQ(reason->text, c.lost ? UIManager::kTippedReason : "");
    engine.destroy(hud->object().root());
    engine.destroy(bus);
    // The loss panel stopped time; it is set running again before the next round.
    mp::Time::setTimeScale(1);
    frames(1);
  }
}

TEST_F(UIManagerTest, NextRestartAndHomeLoadTheirScenesAndNextWrapsAfterTheModesEnd) {
  struct Case {
    int level, unlock, end;
    void (UIManager::*button)();
    const char* scene;
    int wantLevel, wantUnlock;
  };
  const Case cases[] = {
      {3, 5, 9, &UIManager::NextButtonClick, "Parking Mode city", 4, 6},
      {19, 21, 19, &UIManager::NextButtonClick, "Parking Mode city", 0, 22},  // after the last desert level
      {3, 5, 9, &UIManager::RestartButtonClick, "Parking Mode city", 3, 5},
      {3, 5, 9, &UIManager::HomeButtonClick, "MainManu", 3, 5},
  };
  for (const Case& c : cases) {
    enterScene("Parking Mode city");
    CommonInfo::Leveltoload = c.level;
    CommonInfo::levelToUnlock = c.unlock;
    CommonInfo::endIndexOfMode = c.end;
    makeHud();
    frames(1);
    // Puts up the loss panel first, so each button is pressed with time stopped, as a player would
    // press it.
    hud->GameOver();
    seconds(1.1);
    std::invoke(c.button, hud);
    EXPECT_TRUE(loadingPanel->activeSelf());
    EXPECT_EQ(CommonInfo::Leveltoload, c.wantLevel);
    EXPECT_EQ(CommonInfo::levelToUnlock, c.wantUnlock);
    // Waits for the marker object of the loaded scene, but for no more than 300 frames, so a stuck
    // load ends in a failed check.
    for (int i = 0; i < 300 && !engine.find(std::string("loaded ") + c.scene); ++i) frames(1);
    EXPECT_NE(engine.find(std::string("loaded ") + c.scene), nullptr) << c.scene;
    EXPECT_EQ(engine.activeSceneName(), c.scene);
    // The static pointer must let go of the HUD when its scene is unloaded, or later code would
    // reach a destroyed object.
    EXPECT_FALSE(UIManager::instance) << "the old scene's HUD is gone";
  }
}

TEST_F(UIManagerTest, LosingFocusPausesARunningLevel) {
  makeHud();
  frames(1);
  // Stands for the window going to the background during play; the HUD pauses on its own, without
  // a button.
  engine.notifyFocus(false);
  EXPECT_TRUE(pausedPanel->activeSelf());
  EXPECT_EQ(mp::Time::timeScale(), 0);
  engine.notifyFocus(true);
  EXPECT_TRUE(pausedPanel->activeSelf()) << "the player resumes, not the window";
  hud->ResumeButtonClick();
  EXPECT_EQ(mp::Time::timeScale(), 1);
}

}  // namespace
}  // namespace game::test
