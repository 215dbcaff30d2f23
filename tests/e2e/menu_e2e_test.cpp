// The bus menu through the shipped content and the real executable, driven by
// replays that name the system's own behaviours and fields.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/process_run.h"
#include "engine/prefs/pref_store.h"

namespace {

namespace fs = std::filesystem;

// Drives the bus menu in a child process with timed replay scripts and checks the exit code, the
// logged lines and the stored keys. Most tests go through one helper, which clears the store,
// seeds it, runs the game and hands back both the process result and the reopened store. The test
// then removes the store's files under the same name it ran with. The start scene test builds its
// own command, because the helper goes straight to the menu scene.
struct MenuRun {
  mp::test::ProcessRun run;
  std::unique_ptr<mp::PrefStore> prefs;  ///< the store the run left behind
};

// The process id keeps test processes running side by side apart. Within one process the same name
// gives the same path, which is how cleanup finds the files runMenu made.
fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("mp_menu_e2e_" + std::to_string(getpid()) + "_" + name);
}

/// Runs the menu with a replay; `seedPrefs` writes keys before the run.
MenuRun runMenu(const std::string& name, const std::string& replay, const std::string& args,
                const std::vector<std::pair<std::string, int>>& seedPrefs = {}) {
  fs::path prefs = scratch(name + ".db"), script = scratch(name + ".txt");
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
  // Without seeds no store is created here, so the game starts with no file at all, as on a first
  // run.
  if (!seedPrefs.empty()) {
    // The handle lives only in this block, so the seeded store is closed before the child process
    // opens it.
    auto s = mp::PrefStore::openFile(prefs);
    for (auto& [k, v] : seedPrefs) s->setInt(k, v);
    (void)s->flush();
  }
  std::ofstream(script) << replay;
  MenuRun r;
  r.run = mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --headless --scene MainManu --prefs " +
                               prefs.string() + " --replay " + script.string() + " " + args);
  // Opened only after the child has ended, so the tests read what the run left on disk.
  r.prefs = mp::PrefStore::openFile(prefs);
  fs::remove(script);
  return r;
}

void cleanup(const std::string& name) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(scratch(name + ".db").string() + suffix);
}

TEST(MenuE2e, AFirstRunOpensOnlyTheFirstLevelOfEachMode) {
  // `first` is the index of the mode's first level in LevelManager.buttons, and the logged line
  // ends in the same number: Desert Parking starts at 10, so its locked neighbour is button 11.
  struct Mode {
    const char* card;
    int first;
    const char* line;
  };
  const Mode modes[] = {
      {"City Parking", 0, "Parking Mode city normal False 0"},
      {"Desert Parking", 10, "Parking Mode city normal False 10"},
      {"City Pickup", 0, "PickUP Mode City normal False 0"},
      {"Off-road Day", 0, "Pickup MOde Offroad normal False 0"},
      {"Off-road Night", 0, "Pickup MOde Offroad normal True 0"},
  };
  for (const Mode& m : modes) {
    // The second level is pressed first: locked, it does nothing; then the first.
    std::string replay = "1.2 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                         "1.4 click \"Canvas/Mode Panel/Modes/" + std::string(m.card) + "\"\n"
                         "1.6 click LevelManager.buttons[" + std::to_string(m.first + 1) + "]\n"
                         "1.8 call LevelManager.TimerModeClick\n"
                         "2.0 click LevelManager.buttons[" + std::to_string(m.first + 1) + "]\n"
                         "2.2 call LevelManager.NormalModeClick\n"
                         "2.4 click LevelManager.buttons[" + std::to_string(m.first) + "]\n";
    MenuRun r = runMenu("levels", replay, "--seconds 3");
    EXPECT_EQ(r.run.code, 0) << m.card << "\n" << r.run.err;
    // The first line is the choice; the level scene, once loaded, may log more.
    std::string first = r.run.out.substr(0, r.run.out.find('\n'));
    // Without a newline in the output, find gives npos and substr takes the whole text, so an
    // empty log fails here with a plain comparison.
    EXPECT_EQ(first, m.line) << m.card;
    // Searches the whole log, not just its first line. The leading space and the newline make it
    // match a whole number: " 1\n" is not found in "False 11\n".
    EXPECT_EQ(r.run.out.find(" " + std::to_string(m.first + 1) + "\n"), std::string::npos) << m.card << ": a locked level opened";
    cleanup("levels");
  }
}

TEST(MenuE2e, ACoinAdPaysExactly1000OnlyWhenItRunsToTheEnd) {
  struct Case {
    const char* ads;
    int coins;
    const char* out;
  };
  // Starting from 250 shows that the reward is added and not just written: 250 + 1000 = 1250. The
  // other two ad settings must leave 250 and log nothing.
  const Case cases[] = {{"ready", 1250, "Give reward\n"}, {"never", 250, ""}, {"skip", 250, ""}};
  for (const Case& c : cases) {
    MenuRun r = runMenu("coins", "1.5 click \"Canvas/Main Panel/Side/Actions/Watch Ad For Coins\"\n",
                        std::string("--seconds 7 --ads ") + c.ads, {{"coins", 250}});
    EXPECT_EQ(r.run.code, 0) << c.ads << "\n" << r.run.err;
    EXPECT_EQ(r.run.out, c.out) << c.ads;
    // The default of -1 tells a missing key from a stored amount.
    EXPECT_EQ(r.prefs->getInt("coins", -1), c.coins) << c.ads;
    cleanup("coins");
  }
}

TEST(MenuE2e, TheGarageBuysABusChoosesAFlagAndTurnsTheBusByDrag) {
  const std::string replay =
      "1.2 click \"Canvas/Main Panel/Side/Actions/Garage\"\n"
      "1.5 call BusSelection.NextBus\n"
      "1.8 click BusSelection.buyButton\n"
      "2.1 drag RotatorZone 120 0\n"
      "2.5 click BusSelection.flagButtons[0]\n"
      "2.8 click BusSelection.selectButton\n";
  // Bus2 costs 2500, so 2600 coins leave the 100 checked below, and with ads set to never no
  // reward can blur that sum.
  MenuRun r = runMenu("garage", replay, "--seconds 3.2 --ads never", {{"coins", 2600}});
  EXPECT_EQ(r.run.code, 0) << r.run.err;
  EXPECT_EQ(r.run.out, "Done\nflags\n");
  EXPECT_EQ(r.prefs->getInt("Bus2", 0), 1);
  EXPECT_EQ(r.prefs->getInt("coins", -1), 100);
  // Buses are counted from 0 here, so Bus2 is stored as 1; the flag has a key of its own per bus.
  EXPECT_EQ(r.prefs->getInt("currentCar", -1), 1);
  EXPECT_EQ(r.prefs->getInt("Bus2thisFlag", -1), 0);
  cleanup("garage");
}

// The list of games: a game past the strip's edge cannot be tapped until its
// dot snaps it into place; then a tap opens that game's own link (headless, the
// link is named on standard error instead of opened).
TEST(MenuE2e, ADotSnapsAGameIntoTheStripAndATapOpensItsLink) {
  const std::string tapGame = "2.2 click \"Canvas/Main Panel/Cross Promotion/Strip/Row/Game 2\"\n";
  const std::string link = "would open link http://example.com/harbour-cranes";
  // Both runs tap at 2.2 seconds and differ only in the dot pressed at 1.2, so the dot alone
  // accounts for the link. Separate names keep their stores apart.
  MenuRun before = runMenu("promo_unsnapped", tapGame, "--seconds 2.5");
  EXPECT_EQ(before.run.code, 0) << before.run.err;
  EXPECT_EQ(before.run.err.find(link), std::string::npos) << "out of the strip, the game is not there to tap";
  MenuRun snapped = runMenu("promo_snapped", "1.2 click \"Canvas/Main Panel/Cross Promotion/Dots/Dot 2\"\n" + tapGame,
                            "--seconds 2.5");
  EXPECT_EQ(snapped.run.code, 0) << snapped.run.err;
  EXPECT_NE(snapped.run.err.find(link), std::string::npos) << snapped.run.err;
  cleanup("promo_unsnapped");
  cleanup("promo_snapped");
}

// No scene is given, so the run begins at the start scene. The garage steps at 2.5 and 2.8 address
// objects of the bus menu, and the exit code is the check.
TEST(MenuE2e, TheStartScenesBusButtonOpensTheMenu) {
  fs::path prefs = scratch("start.db"), script = scratch("start.txt");
  std::ofstream(script) << "0.5 call StartMenu.PlayBusGame\n"
                           "2.5 click \"Canvas/Main Panel/Side/Actions/Garage\"\n"
                           "2.8 call BusSelection.NextBus\n";
  auto r = mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --headless --prefs " + prefs.string() + " --replay " +
                                script.string() + " --seconds 3");
  EXPECT_EQ(r.code, 0) << r.err;
  fs::remove(script);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
}

}  // namespace
