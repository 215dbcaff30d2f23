// The main menu: coin labels, volume, keys, cross-promotion, loading panel,
// the coin ad through the simulated services, and its instance.

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "game/bus/play/ui_marks.h"
#include "kits/buscar/controller_settings.h"
#include "tests/game/bus/menus/menu_fixture.h"

namespace game::test {
namespace {

using MainMenuTest = MenuFixture;

// Walks the volume through two lives of the menu: one that finds nothing stored under "vol", and
// one built after the first is destroyed, which must read back what the first one wrote.
TEST_F(MainMenuTest, AFirstRunShowsNoCoinsAndFullVolumeAndTheSliderIsStoredAndRestored) {
  MainMenuManager* m = buildMainMenu();
  frames(1);
  for (auto& t : m->coinsTexts) EXPECT_EQ(t->text, "0");
  EXPECT_FLOAT_EQ(m->volSlider->value, 1);
  EXPECT_FLOAT_EQ(mp::AudioListener::volume(), 1);

  // Setting the slider reaches the menu through the listener that buildMainMenu attaches, which
  // calls SetVol on the live instance. The next two checks therefore cover both results of that
  // call, the audible volume and the stored "vol".
  m->volSlider->setValue(0.25f);
  EXPECT_FLOAT_EQ(mp::AudioListener::volume(), 0.25f);
  EXPECT_FLOAT_EQ(mp::Prefs::getFloat("vol", 1), 0.25f);

  // The frame after the destroy lets the removal finish before the second menu wakes; a first menu
  // still alive would keep the instance for itself.
  engine->destroy(&m->object());
  frames(1);
  // The audio listener's volume is global and would still be 0.25 from above. Setting it to 1
  // means that the 0.25 checked below must come from the stored value.
  mp::AudioListener::setVolume(1);
  MainMenuManager* again = buildMainMenu(3, "Main Menu Again");
  EXPECT_FLOAT_EQ(again->volSlider->value, 0.25f) << "reopening restores the slider";
  EXPECT_FLOAT_EQ(mp::AudioListener::volume(), 0.25f) << "and the volume";
  EXPECT_EQ(MainMenuManager::instance.get(), again) << "a menu whose scene closed counts as absent";
}

TEST_F(MainMenuTest, TheCoinAndGemKeysAddToTheirKeys) {
  MainMenuManager* m = buildMainMenu();
  // Two presses give 2000, so one press of C is worth 1000; one press of G adds 100 to a separate
  // key.
  press(mp::Key::C);
  press(mp::Key::C);
  EXPECT_EQ(coins(), 2000);
  for (auto& t : m->coinsTexts) EXPECT_EQ(t->text, "2000");
  press(mp::Key::G);
  EXPECT_EQ(mp::Prefs::getInt("gems", 0), 100);
  // Read again after G, to show that the gem key leaves the coin balance alone.
  EXPECT_EQ(coins(), 2000);
}

TEST_F(MainMenuTest, TheCoinAndGemKeysStopAtTheLargestBalanceInsteadOfWrapping) {
  // Ten below the largest int, so adding 1000 cannot fit. The gems start at the very top, where
  // even an addition of one would overflow.
  mp::Prefs::setInt("coins", INT_MAX - 10);
  mp::Prefs::setInt("gems", INT_MAX);
  MainMenuManager* m = buildMainMenu();
  press(mp::Key::C);  // wrapped to -2147482659
  press(mp::Key::G);
  EXPECT_EQ(coins(), INT_MAX);
  EXPECT_EQ(mp::Prefs::getInt("gems", 0), INT_MAX);
  for (auto& t : m->coinsTexts) EXPECT_EQ(t->text, "2147483647");
}

TEST_F(MainMenuTest, TheLoadingPanelHidesAfterOneSecondEvenAfterAFrozenLevel) {
  mp::Time::setTimeScale(0);  // a level's win panel left the game stopped
  MainMenuManager* m = buildMainMenu();
  // The fixture builds this panel hidden, so finding it active proves that the menu showed it
  // while waking.
  EXPECT_TRUE(m->loadingPanel->activeSelf());
  EXPECT_FLOAT_EQ(mp::Time::timeScale(), 1);
  // The two waits bracket the one-second mark, at 0.9 and then 1.1 seconds, so the test doesn't
  // depend on the exact frame that hides the panel.
  seconds(0.9);
  EXPECT_TRUE(m->loadingPanel->activeSelf());
  seconds(0.2);
  EXPECT_FALSE(m->loadingPanel->activeSelf());
}

TEST_F(MainMenuTest, TheCrossPromotionChangesEveryTwoSecondsAndWraps) {
  MainMenuManager* m = buildMainMenu(3);
  std::vector<int> shown;
  // Each pass samples first and then waits, so the samples fall at 0, 2, 4, 6 and 8 seconds. With
  // three entries the index wraps at 6 seconds, which gives 0, 1, 2, 0, 1.
  for (int i = 0; i < 5; ++i) {
    shown.push_back(m->currentPromotionIndex);
    EXPECT_EQ(m->crossPromotionImage->sprite.ptr, m->crossPromotions[size_t(m->currentPromotionIndex)].image.ptr);
    seconds(2);
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1}));

  // This menu is read through its own pointer because the first one is still alive and keeps the
  // instance. In 4.5 seconds a filled list would have moved on twice; with an empty one the index
  // has to stay at 0.
  MainMenuManager* none = buildMainMenu(0, "Empty Menu");
  seconds(4.5);
  EXPECT_EQ(none->currentPromotionIndex, 0) << "no entries: nothing to cycle";
  none->CrossPromotionButtonClick();  // and nothing to open
}

// The same menu fixture with the headless flag turned off, for the test that opens a link.
class WindowedMainMenuTest : public MenuFixture {
 protected:
  WindowedMainMenuTest() : MenuFixture(false) {}
};

TEST_F(WindowedMainMenuTest, TheCrossPromotionButtonOpensTheLinkOnShow) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  auto dir = std::filesystem::temp_directory_path() / ("menu-link-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto opener = dir / "opener.sh", out = dir / "opened.txt";
  // The script appends its first argument to a file, so the test can read which link was handed
  // over. The stream is a temporary: it closes at the end of this statement, and the script is
  // complete on disk before anything runs it.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << out.string() << "'\n";
  // A newly written file has no execute permission, and the script could not be started without
  // it.
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  ASSERT_TRUE(mp::Application::setUrlOpener(opener.string()));
  MainMenuManager* m = buildMainMenu(3);
  // Long enough for one change of promotion. The click then has to open entry 1, which a button
  // stuck on the first entry would fail.
  seconds(2.1);
  ASSERT_EQ(m->currentPromotionIndex, 1);
  m->CrossPromotionButtonClick();
  std::string line;
  // The script runs apart from the test, so its output may arrive late. This polls every 10 ms,
  // for about two seconds at the most, and stops at the first line; a file that doesn't exist yet
  // leaves the line empty and the loop goes on.
  for (int i = 0; i < 200 && line.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::getline(in, line);
  }
  EXPECT_EQ(line, "http://example.com/game1");
  (void)mp::Application::setUrlOpener(mp::Application::kDefaultUrlOpener);
  std::filesystem::remove_all(dir);
}

TEST_F(MainMenuTest, TheControlButtonsSetThePackagesMobileControlTypeAndMarkIt) {
  using mp::buscar::ControllerSettings;
  using T = mp::buscar::MobileControllerType;
  MainMenuManager* m = buildMainMenu();
  // buildMainMenu leaves the control buttons out, so they are added here, each with a hidden
  // "chosen" child that serves as its mark.
  for (int i = 0; i < 4; ++i) {
    m->controlButtons.emplace_back(widget("Control"));
    widget("chosen", m->controlButtons.back().get())->setActive(false);
  }
  // Pairs a click handler, held as a pointer to member function, with the control type it must
  // select.
  struct Case {
    void (MainMenuManager::*button)();
    T type;
  };
  for (Case c : {Case{&MainMenuManager::JoyStickButtonClick, T::Joystick},
                 Case{&MainMenuManager::SteeringButtonClick, T::SteeringWheel},
                 Case{&MainMenuManager::GyroButtonClick, T::Gyro},
                 Case{&MainMenuManager::ArrowButtonClick, T::TouchScreen}}) {
    std::invoke(c.button, m);
    EXPECT_EQ(ControllerSettings::mobileControllerType, c.type);
    // Compares the button's position with the numeric value of the type, so the order of
    // controlButtons has to match the order of the enum. Checking all four also shows that the
    // previous choice loses its mark.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(markedChosen(m->controlButtons[i].get()), int(i) == int(c.type)) << i;
  }
}

TEST_F(MainMenuTest, TheCoinAdWithNoAdManagerSaysNoAdIsReady) {
  MainMenuManager* m = buildMainMenu();
  // The panel is the text's own object, which is why the message can be read from it with
  // getComponent. It starts hidden, so the click must be what shows it.
  m->messagePanel = &textWidget("Message")->object();
  m->messagePanel->setActive(false);
  m->WatachAdForCoins();
  EXPECT_TRUE(m->messagePanel->activeSelf());
  EXPECT_EQ(m->messagePanel->getComponent<mp::Text>()->text, kNoAdMessage);
  EXPECT_EQ(mp::Prefs::getInt("coins", 0), 0);
}

TEST_F(MainMenuTest, ASecondMenuDoesNotReplaceTheLiveOne) {
  MainMenuManager* first = buildMainMenu();
  // The first menu is still alive here, so the newcomer has to leave the instance as it is. After
  // a destroy the opposite holds, as the volume test shows.
  buildMainMenu(3, "Second Menu");
  EXPECT_EQ(MainMenuManager::instance.get(), first);
}

TEST_F(MainMenuTest, TheCoinAdPaysExactly1000OnceThroughTheServiceThread) {
  struct Case {
    mp::ads::AdFill fill;
    bool repeat;
    int coins;
  };
  const Case cases[] = {
      {mp::ads::AdFill::Ready, false, 1000},
      {mp::ads::AdFill::Ready, true, 1000},  // the service reports the reward twice
      {mp::ads::AdFill::Skip, false, 0},
      {mp::ads::AdFill::Never, false, 0},
  };
  for (const Case& c : cases) {
    // The store outlives each case, so the balance is put back to zero to keep a payment from
    // carrying over.
    mp::Prefs::setInt("coins", 0);
    useAds({c.fill, 1, 3, c.repeat});
    auto* ads = engine->createObject("Ads")->addComponent<AdManager>();
    MainMenuManager* m = buildMainMenu();
    frames(2);
    m->WatachAdForCoins();
    // Checked straight after the click, before another frame runs: the category must already be
    // recorded when the reward comes in later.
    EXPECT_EQ(CommonInfo::rewardCategory, RewardCategory::Coins);
    seconds(5);
    EXPECT_EQ(coins(), c.coins) << int(c.fill) << (c.repeat ? " repeated" : "");
    EXPECT_EQ(m->coinsTexts[0]->text, std::to_string(c.coins));
    // Menu and ad manager both go before the next case. A surviving menu would keep the instance,
    // and the next reward could reach the wrong labels.
    engine->destroy(&ads->object());
    engine->destroy(&m->object());
    frames(1);
    resetRunState();
  }
}

}  // namespace
}  // namespace game::test
