// The level HUD: its start, the countdown text, the win and loss flows, the
// progress key, the buttons, and a second outcome while one is pending.

#include <climits>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/time.h"
#include "game/bus/play/ui_marks.h"
#include "game/shared/play/pref_keys.h"
#include "kits/buscar/car_controller.h"
#include "tests/game/bus/play/level_fixture.h"

namespace game::test {
namespace {

using UIManagerTest = LevelFixture;

// The call needs no HUD, so this is a plain test without the fixture. The whole time is rounded
// before it is split: 119.5 becomes 120 and reads 2:00. Halves go to the even second, so 0.5 reads
// 0:00 and 1.5 reads 0:02. A time below zero reads as zero.
TEST(UIManagerText, SetTimerWritesMinutesAndRoundedSeconds) {
  struct Case {
    float timer;
    const char* text;
  };
  // Read as a clock: two-digit seconds, and a rounded 60 carries into the minutes.
  for (Case c : {Case{65, "1:05"}, Case{1, "0:01"}, Case{60, "1:00"}, Case{59.6f, "1:00"}, Case{59.4f, "0:59"},
                 Case{0.5f, "0:00"}, Case{1.5f, "0:02"}, Case{600, "10:00"}, Case{30, "0:30"}, Case{119.5f, "2:00"},
                 Case{-3, "0:00"}})
    EXPECT_EQ(UIManager::timerTextFor(c.timer), c.text) << c.timer;
}

TEST_F(UIManagerTest, AFreshHudHidesItsPanelsRestoresVolumeAndRunsTimeEvenAfterAFrozenScene) {
  mp::Prefs::setFloat("vol", 0.25f);
  // The time scale is global and an end panel leaves it at 0, so a HUD built in the next scene has
  // to set it running again itself.
  mp::Time::setTimeScale(0);
  CommonInfo::Leveltoload = 1;  // past the mode's first level, which carries the first-level hints instead
  makeHud();
  EXPECT_EQ(UIManager::instance.get(), hud);
  for (auto* p : {loadingPanel, timerPanel, pausedPanel, winPanel, losePanel}) EXPECT_FALSE(p->activeSelf()) << p->name();
  EXPECT_EQ(timerText->text, "");
  EXPECT_FLOAT_EQ(mp::AudioListener::volume(), 0.25f);
  EXPECT_EQ(mp::Time::timeScale(), 1);
  EXPECT_EQ(mp::buscar::ControllerSettings::mainControllerType, mp::buscar::MainControllerType::Mobile);
  EXPECT_EQ(steeringImage->sprite.get(), nullptr) << "no option lists: the editor's picture stays";
  EXPECT_TRUE(startHint->activeSelf()) << "which obstacles end the level, at the start";
  // Runs a tenth of a second past the hint's time, so the check doesn't hang on the exact frame in
  // which the hint goes.
  seconds(UIManager::kStartHintSeconds + 0.1);
  EXPECT_FALSE(startHint->activeSelf());
  // The listener's volume is global too; without this line the tests that follow would run at
  // 0.25.
  mp::AudioListener::setVolume(1);
}

TEST_F(UIManagerTest, TheControlButtonsChooseTheMobileControllerTypeAndMarkIt) {
  // Set before the HUD is built, so the mark checked first can only come from the HUD's own start
  // and not from a click.
  mp::buscar::ControllerSettings::mobileControllerType = mp::buscar::MobileControllerType::SteeringWheel;
  makeHud();
  // Gives the index of the one marked button, or -2 when none or several are marked. A HUD that
  // marks the new button but leaves the old one marked therefore fails as well.
  auto marked = [&] {
    int n = -1, count = 0;
    for (size_t i = 0; i < controlButtons.size(); ++i)
      if (markedChosen(controlButtons[i])) n = int(i), ++count;
    return count == 1 ? n : -2;
  };
  EXPECT_EQ(marked(), 2) << "the type chosen in the menu is marked when the level opens";
  using T = mp::buscar::MobileControllerType;
  struct Case {
    void (UIManager::*button)();
    T type;
  };
  for (Case c : {Case{&UIManager::GyroButtonClick, T::Gyro}, Case{&UIManager::SteeringButtonClick, T::SteeringWheel},
                 Case{&UIManager::JoyStickButtonClick, T::Joystick}, Case{&UIManager::ArrowButtonClick, T::TouchScreen}}) {
    std::invoke(c.button, hud);
    EXPECT_EQ(mp::buscar::ControllerSettings::mobileControllerType, c.type);
    // Compares a button's index with the enum's value, so controlButtons must stand in the order
    // of MobileControllerType.
    EXPECT_EQ(marked(), int(c.type));
  }
}

TEST_F(UIManagerTest, AWinPaysOnlyWhenAllowedRaisesProgressOnlyUpwardAndShowsThePanelLater) {
  struct Case {
    bool reward;
    // The stored progress before the win. With -1 the key is left out of the store altogether,
    // which is how a new player's first win finds it.
    int stored;  // -1: never written
    int want;
  };
  // levelToUnlock is 5 in each round: a stored 4 rises to 5, a stored 7 stays 7, a missing key
  // becomes 5 and a stored 5 stays as it is. The two rounds without a reward show that progress
  // doesn't depend on the pay.
  const Case cases[] = {{true, 4, 5}, {true, 7, 7}, {false, -1, 5}, {false, 5, 5}};
  // The key is the scene's name, the mode, False or True for isOffRoadNigh, and endIndexOfMode,
  // joined with nothing between them. A change to any of these parts would cut players off from
  // the progress they have stored.
  const std::string key = "Parking Mode citynormalFalse9";
  for (const Case& c : cases) {
    enterScene("Parking Mode city");
    // Also drops the coins of the round before; otherwise the second win would add to the first
    // and leave the range of 200 to 300.
    mp::Prefs::deleteAll();
    if (c.stored >= 0) mp::Prefs::setInt(key, c.stored);
    CommonInfo::mode = "normal";
    CommonInfo::endIndexOfMode = 9;
    CommonInfo::Leveltoload = 3;
    CommonInfo::levelToUnlock = 5;
    makeHud(c.reward);
    frames(1);
    hud->GameWin();
    // Read before any more time runs: coins and progress are written within GameWin itself, and
    // only the panel waits.
    int coins = mp::Prefs::getInt("coins");
    if (c.reward) {
      EXPECT_GE(coins, 200);
      EXPECT_LE(coins, 300);
    } else {
      EXPECT_EQ(coins, 0);
    }
    EXPECT_EQ(mp::Prefs::getInt(key), c.want);
    // The panel is still hidden at 1.05 seconds and up at 1.15, so the delay ends between the two.
    // Time keeps running until the panel shows and stops with it.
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
  // Even the smallest reward, 200, goes past the top from here, so the result is exactly INT_MAX
  // whatever amount the win draws.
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
  // The scene, the night flag and the end index each go into the key. The first round is a day
  // level ending at 19, the second a night level in the other scene, so each has a key of its own.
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
    // The key that ends in False9 belongs to another part of the same scene and must not be
    // touched; a key never written reads as 0.
    EXPECT_EQ(mp::Prefs::getInt(std::string(c.scene) + "timerFalse9"), 0);
    // Clears the whole scene, HUD included, and runs a frame, so the next round's HUD starts
    // alone.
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
  // Half a second falls inside the delay before the win panel, so the calls below arrive while the
  // win is decided but not yet shown.
  seconds(0.5);
  hud->GameWin();
  hud->GameOver();
  // The collision loss comes in as a routine and not through GameOver, so it needs the same guard
  // against a pending outcome.
  hud->startRoutine(hud->WaitThenGameOver());
  EXPECT_EQ(mp::Prefs::getInt("coins"), coins) << "one win pays once";
  // Long enough for a wrongly accepted loss to put up its panel too.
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
  // Nothing at all was written, neither by the HUD's start nor by the loss: no coins, no progress.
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
  // The angle that counts as tipped lies between 40 and 90 degrees. The third round has the same
  // angle as the first and differs only in how long it lasts, so it tests the time and not the
  // lean.
  for (Case c : {Case{"on its side", 90, 3, true}, Case{"leaning hard", 40, 3, false}, Case{"on its side, briefly", 90, 0.5, false}}) {
    SCOPED_TRACE(c.name);
    enterScene("Parking Mode city");
    makeHud();
    mp::SceneObject* bus = engine.createObject("Bus");
    bus->setRotation(glm::angleAxis(glm::radians(c.lean), mp::kForward));
    auto* body = bus->addComponent<mp::Rigidbody>();
    // Without gravity the body isn't pulled out of the lean set above, so the angle stays the one
    // under test.
    body->setUseGravity(false);
    bus->addComponent<mp::buscar::CarController>();
    // The HUD judges the bus it holds in currentBus, so the tilted bus must be handed over before
    // any time runs.
    hud->currentBus = body;
    frames(1);
    seconds(c.seconds);
    // The identity rotation, with w first. The bus is upright again after half a second, before
    // the lean has lasted long enough to count.
    if (c.seconds < 1) bus->setRotation(mp::Quat(1, 0, 0, 0));  // back on its wheels in time
    // Leaves room for the loss to be decided and then for the one-second wait before its panel.
    // For the other rounds it is time in which a false loss would show.
    seconds(2.5);
    EXPECT_EQ(losePanel->activeSelf(), c.lost);
    EXPECT_EQ(hud->lossReason(), c.lost ? UIManager::LossReason::Tipped : UIManager::LossReason::None);
    if (c.lost) {
      // Only the first 19 characters, the length of the reason, are compared; the level and coins
      // may follow in the same text.
      EXPECT_EQ(loseInfo->text.substr(0, 19), "THE BUS TIPPED OVER") << loseInfo->text;
    }
    engine.destroy(hud->object().root());
    engine.destroy(bus);
    // A lost round leaves time stopped, so it is set running again before the next round.
    mp::Time::setTimeScale(1);
    frames(1);
  }
}

TEST_F(UIManagerTest, NextRestartAndHomeLoadTheirScenesAndNextWrapsAfterTheModesEnd) {
  struct Case {
    int level, unlock, start, end;
    void (UIManager::*button)();
    const char* scene;
    int wantLevel, wantUnlock;
  };
  // Next adds one to both numbers until the level equals the mode's end, then goes back to the
  // mode's start with unlock two above it: 19 with start 10 gives 10 and 12, and 9 with start 0
  // gives 0 and 2. Restart and Home change neither number.
  const Case cases[] = {
      {3, 5, 0, 9, &UIManager::NextButtonClick, "Parking Mode city", 4, 6},
      {19, 21, 10, 19, &UIManager::NextButtonClick, "Parking Mode city", 10, 12},  // the last desert level: desert's first
      {9, 11, 0, 9, &UIManager::NextButtonClick, "Parking Mode city", 0, 2},      // the last city level: city's first
      {3, 5, 0, 9, &UIManager::RestartButtonClick, "Parking Mode city", 3, 5},
      {3, 5, 0, 9, &UIManager::HomeButtonClick, "MainManu", 3, 5},
  };
  for (const Case& c : cases) {
    enterScene("Parking Mode city");
    CommonInfo::Leveltoload = c.level;
    CommonInfo::levelToUnlock = c.unlock;
    CommonInfo::startIndexOfMode = c.start;
    CommonInfo::endIndexOfMode = c.end;
    makeHud();
    frames(1);
    // The buttons are pressed from the loss panel, where the time scale is 0. Loading therefore
    // has to go on while game time stands still.
    hud->GameOver();
    seconds(1.1);
    std::invoke(c.button, hud);
    EXPECT_TRUE(loadingPanel->activeSelf());
    EXPECT_EQ(CommonInfo::Leveltoload, c.wantLevel);
    EXPECT_EQ(CommonInfo::levelToUnlock, c.wantUnlock);
    // Loading takes a number of frames. The loop stops once the scene's marker object appears, and
    // after 300 frames at the latest, so a load that never ends fails the check below instead of
    // hanging the run.
    for (int i = 0; i < 300 && !engine.find(std::string("loaded ") + c.scene); ++i) frames(1);
    EXPECT_NE(engine.find(std::string("loaded ") + c.scene), nullptr) << c.scene;
    EXPECT_EQ(engine.activeSceneName(), c.scene);
    EXPECT_FALSE(UIManager::instance) << "the old scene's HUD is gone";
  }
}

TEST_F(UIManagerTest, NextAfterTheLastDesertLevelStaysInTheDesertAndItsWinsRaiseTheDesertKey) {
  const std::string desert = "Parking Mode citynormalFalse19", city = "Parking Mode citynormalFalse9";
  enterScene("Parking Mode city");
  // The first win, with levelToUnlock 21, raises this 20 to 21. Next then sets levelToUnlock to
  // 12, so the second win finds a higher number stored and leaves it at 21.
  mp::Prefs::setInt(desert, 20);  // every desert level open, the city's first only
  CommonInfo::mode = "normal";
  CommonInfo::startIndexOfMode = 10;
  CommonInfo::endIndexOfMode = 19;
  CommonInfo::Leveltoload = 19;
  CommonInfo::levelToUnlock = 21;
  makeHud();
  frames(1);
  hud->GameWin();
  seconds(1.2);
  ASSERT_TRUE(winPanel->activeSelf());
  hud->NextButtonClick();
  for (int i = 0; i < 300 && !engine.find("loaded Parking Mode city"); ++i) frames(1);
  EXPECT_EQ(CommonInfo::Leveltoload, 10) << "the desert's first level, not the city's";
  makeHud();  // the reloaded level's HUD
  frames(1);
  hud->GameWin();
  EXPECT_EQ(mp::Prefs::getInt(desert), 21);
  // Asks for the key itself, since getInt would give 0 both for a key never written and for a
  // stored 0.
  EXPECT_FALSE(mp::Prefs::hasKey(city)) << "the city's progress is not the desert's to write";
}

TEST_F(UIManagerTest, TheHudAndItsPanelsSayTheLevelTheCoinsEarnedAndWhyALevelWasLost) {
  struct Case {
    int level;             // desert parking: 10..19
    // A lambda without captures converts to this plain function pointer, which lets a row end its
    // level by a direct call or by starting a routine.
    void (*end)(UIManager&);
    int collected;         // coins picked up on the way
    const char* want;      // expected panel text, {} for the coins earned
  };
  // Levels are counted from the mode's start at 10, so 12 reads LEVEL 3 and 19 reads LEVEL 10.
  // Only level 19 is the mode's end, so only its win adds the second line.
  const Case cases[] = {
      {12, [](UIManager& h) { h.GameWin(); }, 0, "LEVEL 3   +{} COINS"},
      {19, [](UIManager& h) { h.GameWin(); }, 25, "LEVEL 10   +{} COINS\nLast level of this mode: NEXT starts it again"},
      {12, [](UIManager& h) { h.GameOver(); }, 0, "TIME IS UP\nLEVEL 3   +{} COINS"},
      {14, [](UIManager& h) { h.startRoutine(h.WaitThenGameOver()); }, 22, "THE BUS HIT SOMETHING\nLEVEL 5   +{} COINS"},
  };
  for (const Case& c : cases) {
    enterScene("Parking Mode city");
    mp::Prefs::setInt("coins", 1000);
    CommonInfo::mode = "normal";
    CommonInfo::startIndexOfMode = 10;
    CommonInfo::endIndexOfMode = 19;
    CommonInfo::Leveltoload = c.level;
    CommonInfo::levelToUnlock = c.level + 2;
    makeHud();
    frames(1);
    EXPECT_EQ(levelText->text, fmt::format("LEVEL {}", c.level - 9));
    EXPECT_EQ(coinsText->text, "1000");
    // Stands for a coin picked up during the level: the balance changes in the store after the HUD
    // has started, and the text must follow it.
    mp::Prefs::setInt("coins", 1000 + c.collected);
    frames(1);
    EXPECT_EQ(coinsText->text, std::to_string(1000 + c.collected)) << "the total follows a collected coin";
    c.end(*hud);
    seconds(1.2);
    // What the level earned is the balance now less the 1000 it began with, so pick-ups count
    // along with the win's pay. The last row, a loss with 22 picked up, reads +22.
    int earned = mp::Prefs::getInt("coins") - 1000;
    EXPECT_EQ(coinsText->text, std::to_string(1000 + earned));
    bool won = hud->outcome() == UIManager::Outcome::Won;
    // The pattern comes from the table at run time, so fmt::runtime is needed to get past the
    // compile-time format check.
    EXPECT_EQ((won ? winInfo : loseInfo)->text, fmt::format(fmt::runtime(c.want), earned)) << c.want;
  }
}

TEST_F(UIManagerTest, TheHornKeyAndButtonSoundTheHornChosenForTheCurrentBusThroughTheBus) {
  auto clip = [](const char* n) { return std::make_shared<mp::AudioClip>(n, 1, 8000, std::vector<float>(800, 0.1f)); };
  auto own = clip("template horn"), city = clip("city"), air = clip("air");
  struct Case {
    bool lists;
    int stored;  // Bus2thisHorn
    bool paused;
    std::shared_ptr<mp::AudioClip> want;  // nullptr: silent
  };
  // The stored number is an index into the two horns: 1 is Air, while 7 is past the end and falls
  // back to City at index 0. With no lists there is nothing to choose from, and the bus keeps its
  // own clip.
  const Case cases[] = {
      {true, 1, false, air},     // Bus2's own choice, not Bus1's (which is 0)
      {true, 7, false, city},    // outside the list: the first horn
      {false, 1, false, own},    // the garage never ran: the bus's own horn
      {true, 1, true, nullptr},  // paused: the key does nothing
  };
  for (const Case& c : cases) {
    // The lists are shared state and outlast a round. Without this reset the row that wants no
    // lists would find those of the rows before it.
    resetRunState();
    mp::Prefs::deleteAll();
    if (c.lists) {
      CommonInfo::horns = std::vector<HornInfo>{{"City", {"", city}}, {"Air", {"", air}}};
      CommonInfo::busNames = std::vector<std::string>{"Bus1", "Bus2"};
    }
    // Index 1 in busNames is Bus2, and that name makes up the front of the key Bus2thisHorn.
    mp::Prefs::setInt(CommonInfo::CURRENT_CAR, 1);
    mp::Prefs::setInt("Bus2thisHorn", c.stored);
    makeHud();
    mp::SceneObject* bus = engine.createObject("Bus2");
    hud->currentBus = bus->addComponent<mp::Rigidbody>();
    auto* horn = engine.createObject("Horn", bus)->addComponent<mp::AudioSource>();
    // Otherwise the source could start by itself, and isPlaying would prove nothing about the key.
    horn->playOnAwake = false;
    // The clip the bus comes with. Expecting another one later shows that the HUD put the chosen
    // horn on the bus's own source.
    horn->clip.ptr = own;
    frames(1);
    if (c.paused) hud->PausedButtonClick();
    input.state().keyEvent(mp::Key::H, true);
    frames(1);
    input.state().keyEvent(mp::Key::H, false);
    frames(1);
    EXPECT_EQ(horn->isPlaying(), c.want != nullptr) << c.stored;
    if (c.want) {
      EXPECT_EQ(horn->clip.ptr, c.want) << c.stored;
    }
    if (!c.paused) {
      // Silences what the key started, so that playing after the click is the button's doing.
      horn->stop();
      hud->HornButtonClick();
      EXPECT_TRUE(horn->isPlaying()) << "the on-screen button sounds it too";
    }
    for (auto* r : engine.roots()) engine.destroy(r);
    frames(1);
  }
}

TEST_F(UIManagerTest, LosingFocusPausesARunningLevel) {
  makeHud();
  frames(1);
  // A loss of focus takes the same way as the pause button: the panel shows and time stops. Only
  // the first call changes anything; the return of focus leaves both as they are.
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
