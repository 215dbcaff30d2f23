// From the menu into a bus level and back, through the shipped content. The
// flag check runs the game in this process, so it can look at the bus the
// level spawned when the level's countdown logs its first line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../support/process_run.h"
#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "game/bus/play/ui_manager.h"
#include "game/run_state/run_state.h"
#include "game/shared/play/common_info.h"

namespace {

namespace fs = std::filesystem;

// Follows a bus from the menu into a level and back, with replays as input and the store as the
// link between runs. Where a test must see live objects, it runs the game in this process and
// registers a log observer; each logged line is then a chance to look at the scene while the
// engine exists. The winning test needs only the log and the store, so it uses a child process. An
// observer refers to the test's local variables and must be removed before they go out of scope.
fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("mp_menu_level_" + std::to_string(getpid()) + "_" + name);
}

// Leaves a store holding just the given keys; with an empty list it is new and empty. The handle
// closes on return, before the game opens the same file.
void seed(const fs::path& prefs, const std::vector<std::pair<std::string, int>>& keys) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
  auto s = mp::PrefStore::openFile(prefs);
  for (auto& [k, v] : keys) s->setInt(k, v);
  (void)s->flush();
}

// Searches depth first, the object itself before its children, and returns the first match, so
// with duplicate names the one met earliest wins. Null means no object in the tree has the name.
mp::SceneObject* childNamed(mp::SceneObject& o, const std::string& name) {
  if (o.name() == name) return &o;
  for (auto* c : o.children())
    if (auto* f = childNamed(*c, name)) return f;
  return nullptr;
}

TEST(MenuLevelE2e, ABoughtBusWearsTheFlagChosenForItInTheLevel) {
  fs::path prefs = scratch("flag.db"), script = scratch("flag.txt");
  // Bus2 costs 2500, so this is enough to buy it without a coin ad; the ad in this replay is for
  // the flag.
  seed(prefs, {{"coins", 2600}});
  // Buy Bus2, unlock the checker flag with an ad, choose it, play city parking.
  std::ofstream(script) << "1.2 click \"Canvas/Main Panel/Side/Actions/Garage\"\n"
                           "1.5 call BusSelection.NextBus\n"
                           "1.8 click BusSelection.buyButton\n"
                           "2.1 click BusSelection.flagButtons[3]\n"
                           "6.5 click BusSelection.flagButtons[3]\n"
                           "6.8 click BusSelection.selectButton\n"
                           "7.1 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                           "7.4 click \"Canvas/Mode Panel/Modes/City Parking\"\n"
                           "7.6 call LevelManager.TimerModeClick\n"
                           "7.8 click LevelManager.buttons[0]\n";
  mp::app::Options o;
  o.headless = true;
  o.scene = "MainManu";
  o.prefsPath = prefs.string();
  o.replayPath = script.string();
  // The level is pressed at 7.8, which leaves about six seconds for it to load, spawn the bus and
  // log a line.
  o.seconds = 14;
  // An empty `spawned` also means that the bus has not been looked at yet, so the observer does
  // its work once.
  std::string spawned, flagMaterialIsChecker;
  std::vector<std::string> lines;
  int observer = mp::Log::addObserver([&](std::string_view line) {
    // Lines are kept before any of the early returns, since the checks after the run also need
    // those from the menu.
    lines.emplace_back(line);
    mp::Engine* e = mp::Engine::currentOrNull();
    if (!e || !spawned.empty() || e->activeSceneName() != "Parking Mode city") return;
    mp::SceneObject* bus = e->findWithTag("Player");
    // Returning without setting `spawned` lets the next logged line try again, in case the bus is
    // not there yet.
    if (!bus) return;
    spawned = bus->name();
    mp::SceneObject* flag = childNamed(*bus, "Back Flag");
    auto* r = flag ? flag->getComponent<mp::MeshRenderer>() : nullptr;
    const auto& flags = game::CommonInfo::flags;
    // Compares addresses: the flag must wear the very material object held by the list, not one
    // that looks like it. The size check comes before the index 3 is used.
    bool checker = r && flags && flags->size() > 3 && r->sharedMaterial() == (*flags)[3].material.ptr.get();
    flagMaterialIsChecker = checker ? "yes" : "no";
  });
  // Observers still receive the lines with game output off; the checks below depend on that. The
  // setting is global, so it is put back after the run.
  mp::Log::setGameOutput(false);
  int code = mp::app::run(o);
  mp::Log::setGameOutput(true);
  // The observer holds references to locals of this test, so it must not outlive them.
  mp::Log::removeObserver(observer);
  EXPECT_EQ(code, 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Give reward"), lines.end()) << "the ad unlocked the flag";
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Done"), lines.end()) << "and the flag was chosen";
  EXPECT_NE(spawned.find("Bus2"), std::string::npos) << "the level spawned the bought bus: " << spawned;
  EXPECT_EQ(flagMaterialIsChecker, "yes");
  // Reopened after the run has ended, to show that the choice reached the store and not just the
  // scene.
  auto s = mp::PrefStore::openFile(prefs);
  EXPECT_EQ(s->getInt("Bus2thisFlag", -1), 3);
  fs::remove(script);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
}

TEST(MenuLevelE2e, AReplayDragAcrossTheZoneTurnsTheBusOnShow) {
  fs::path prefs = scratch("drag.db"), script = scratch("drag.txt");
  seed(prefs, {});
  // The flag press after the drag logs "flags": the moment to look at the bus.
  std::ofstream(script) << "1.2 click \"Canvas/Main Panel/Side/Actions/Garage\"\n"
                           "1.6 drag RotatorZone 120 0\n"
                           "2.0 click BusSelection.flagButtons[0]\n";
  mp::app::Options o;
  o.headless = true;
  o.scene = "MainManu";
  o.prefsPath = prefs.string();
  o.replayPath = script.string();
  o.seconds = 2.3;
  // 1000 stands for "never looked": 1000 + 215 = 1215, which is 135 away from a multiple of 360,
  // so the check fails if the flag press was not seen.
  float yaw = 1000;
  int observer = mp::Log::addObserver([&](std::string_view line) {
    mp::Engine* e = mp::Engine::currentOrNull();
    if (line != "flags" || !e) return;
    // The angle is relative to the turntable. -215 and 145 degrees are the same turn, so the check
    // below compares modulo 360 and does not depend on which of them comes back.
    if (mp::SceneObject* bus = e->find("Turntable/Bus1")) yaw = bus->localEulerAngles().y;
  });
  mp::Log::setGameOutput(false);
  int code = mp::app::run(o);
  mp::Log::setGameOutput(true);
  mp::Log::removeObserver(observer);
  EXPECT_EQ(code, 0);
  // Content sets the bus at -115 degrees on its turntable; 120 px over two
  // frames is "Mouse X" 6 twice: -(6 x 500 / 60) x 2 = -100 degrees more.
  EXPECT_NEAR(std::remainder(yaw - (-115.0f - 100.0f), 360.0f), 0, 1.0f) << yaw;
  fs::remove(script);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
}

TEST(MenuLevelE2e, WinningLevelOneOpensLevelTwoInTheGrid) {
  fs::path prefs = scratch("win.db"), script = scratch("win.txt");
  seed(prefs, {});
  // The second level's button is pressed at 1.6 and again at 8.4; between them level one is
  // opened, won by a direct call at 4.0 and left at 6.0. Only the later press may open level two,
  // so the log must show level 0 and then level 1.
  std::ofstream(script) << "1.2 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                           "1.4 click \"Canvas/Mode Panel/Modes/City Parking\"\n"
                           "1.6 click LevelManager.buttons[1]\n"  // locked before the win
                           "1.8 click LevelManager.buttons[0]\n"
                           "4.0 call UIManager.GameWin\n"
                           "6.0 call UIManager.HomeButtonClick\n"
                           "8.0 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                           "8.2 click \"Canvas/Mode Panel/Modes/City Parking\"\n"
                           "8.4 click LevelManager.buttons[1]\n";
  auto r = mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --headless --scene MainManu --prefs " + prefs.string() +
                                " --replay " + script.string() + " --seconds 9");
  EXPECT_EQ(r.code, 0) << r.err;
  auto first = r.out.find("Parking Mode city normal False 0\n");
  // The newline is part of the search, so a line ending in 10 or more cannot pass for level 1.
  auto second = r.out.find("Parking Mode city normal False 1\n");
  EXPECT_NE(first, std::string::npos) << r.out;
  ASSERT_NE(second, std::string::npos) << "level 2 opened after the win:\n" << r.out;
  EXPECT_LT(first, second);
  EXPECT_EQ(r.out.find("Parking Mode city normal False 1\n"), second) << "level 2 was locked before the win";
  auto s = mp::PrefStore::openFile(prefs);
  // The key starts with the words of the logged line, "Parking Mode city", "normal" and "False",
  // joined without spaces between them. The default of 0 makes a missing key fail.
  EXPECT_EQ(s->getInt("Parking Mode citynormalFalse9", 0), 2);
  fs::remove(script);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
}

/// What a bus level showed of the player's bus, looked at when it spawned.
struct LevelLook {
  // Empty until the observer has looked; playAndLook relies on this to look only once, so each run
  // needs a fresh LevelLook.
  std::string bus;
  int flag = -1, sticker = -1, wheel = -1;  ///< the option the level put on; -1: none of the list
};

// Works on a pointer-like list and returns the index of the first entry the predicate accepts. A
// null list gives -1, the same as no match.
template <class List, class Same>
int indexIn(const List& list, Same same) {
  if (!list) return -1;
  for (size_t i = 0; i < list->size(); ++i)
    if (same((*list)[i])) return int(i);
  return -1;
}

/// Runs the game in this process as a fresh start (selection record cleared)
/// and notes the first bus a level spawns.
int playAndLook(const fs::path& prefs, const fs::path& script, double seconds, LevelLook& look,
                std::vector<std::string>& lines) {
  // The selection record lives in the process and would survive from one run to the next. Without
  // the reset the second run could show the dressed bus without having read it from the store.
  game::resetRunState();
  mp::app::Options o;
  o.headless = true;
  o.scene = "MainManu";
  o.prefsPath = prefs.string();
  o.replayPath = script.string();
  o.seconds = seconds;
  // The seconds are the upper limit; callers take exit code 0 to mean that this line was logged in
  // time.
  o.until = "Game Win";
  int observer = mp::Log::addObserver([&](std::string_view line) {
    lines.emplace_back(line);
    mp::Engine* e = mp::Engine::currentOrNull();
    if (!e || !look.bus.empty() || e->activeSceneName() != "Parking Mode city") return;
    mp::SceneObject* bus = e->findWithTag("Player");
    game::UIManager* hud = game::UIManager::instance.get();
    // The steering wheel is read from the level's UI, so both the bus and the UI must exist. Until
    // they do, `look` stays empty and the next line tries again.
    if (!bus || !hud) return;
    look.bus = bus->name();
    // Gives the shared material of a named part of the bus, or null if the part or its renderer is
    // missing.
    auto material = [&](const char* part) {
      mp::SceneObject* o = childNamed(*bus, part);
      auto* r = o ? o->getComponent<mp::MeshRenderer>() : nullptr;
      return r ? r->sharedMaterial() : nullptr;
    };
    using game::CommonInfo;
    look.flag = indexIn(CommonInfo::flags, [&](auto& f) { return f.material.ptr.get() == material("Back Flag"); });
    // A sticker counts only if both sides of the bus wear the same entry; with two different sides
    // the result is -1.
    look.sticker = indexIn(CommonInfo::stickers, [&](auto& s) {
      return s.material.ptr.get() == material("rightSticker") && s.material.ptr.get() == material("leftSticker");
    });
    mp::Image* wheel = hud->steeringImage.get();
    // The wheel is a UI picture, so it is matched by sprite address and not by material. Without
    // an image no entry matches.
    look.wheel = indexIn(CommonInfo::steerings, [&](auto& w) { return wheel && w.image.ptr == wheel->sprite.ptr; });
  });
  mp::Log::setGameOutput(false);
  int code = mp::app::run(o);
  mp::Log::setGameOutput(true);
  // The observer writes into the caller's `look` and `lines`, so it must be gone before this
  // returns.
  mp::Log::removeObserver(observer);
  return code;
}

TEST(MenuLevelE2e, FromAFreshStoreABoughtAndDressedBus2WinsALevelAndStaysDressedAfterARestart) {
  fs::path prefs = scratch("bus2.db"), script = scratch("bus2.txt");
  seed(prefs, {});
  // Three coin ads pay for Bus2 (2500); ads unlock the checker flag, the stars
  // sticker and the sport wheel, a second press chooses each; then city
  // parking level 1, driven into its bay.
  std::ofstream(script) << "1.2  click \"Canvas/Main Panel/Side/Actions/Watch Ad For Coins\"\n"
                           "5.6  click \"Canvas/Main Panel/Side/Actions/Watch Ad For Coins\"\n"
                           "10.0 click \"Canvas/Main Panel/Side/Actions/Watch Ad For Coins\"\n"
                           "14.4 click \"Canvas/Main Panel/Side/Actions/Garage\"\n"
                           "14.8 click \"Canvas/Garage Panel/Next\"\n"
                           "15.2 click BusSelection.buyButton\n"
                           "15.6 click BusSelection.flagButtons[3]\n"
                           "20.0 click BusSelection.flagButtons[3]\n"
                           "20.4 click \"Canvas/Garage Panel/Customise/Tabs/Stickers Tab\"\n"
                           "20.8 click BusSelection.stickerButtons[2]\n"
                           "25.2 click BusSelection.stickerButtons[2]\n"
                           "25.6 click \"Canvas/Garage Panel/Customise/Tabs/Wheels Tab\"\n"
                           "26.0 click BusSelection.steeringButtons[1]\n"
                           "30.4 click BusSelection.steeringButtons[1]\n"
                           "30.8 click BusSelection.selectButton\n"
                           "31.2 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                           "31.6 click \"Canvas/Mode Panel/Modes/City Parking\"\n"
                           "32.0 click LevelManager.buttons[0]\n"
                           "35.0 key Up down\n43.0 key Up up\n45.0 key Down down\n48.5 key Down up\n";
  // In the replay each ad press is followed by 4.4 seconds of waiting, so that the ad can end
  // before the next press.
  LevelLook look;
  std::vector<std::string> lines;
  EXPECT_EQ(playAndLook(prefs, script, 70, look, lines), 0) << "the level was won";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Give reward"), 6) << "three coin ads, three option ads";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Game Win"), 1);
  // rfind with position 0 is a "starts with" test, so a spawned name may carry more text after
  // Bus2.
  EXPECT_EQ(look.bus.rfind("Bus2", 0), 0u) << look.bus;
  // These are the indices of the buttons pressed in the garage: flag 3, sticker 2, steering wheel
  // 1.
  EXPECT_EQ(look.flag, 3);
  EXPECT_EQ(look.sticker, 2);
  EXPECT_EQ(look.wheel, 1);
  {
    // The block closes the store before the second run opens it.
    auto s = mp::PrefStore::openFile(prefs);
    EXPECT_EQ(s->getInt("currentCar", -1), 1);
    EXPECT_EQ(s->getInt("Parking Mode citynormalFalse9", 0), 2);
    int coins = s->getInt("coins", -1);
    // Three ads give 3000, the bus takes 2500, and the win adds between 200 and 300, so 700 to 800
    // coins remain.
    EXPECT_GE(coins, 3000 - 2500 + 200);
    EXPECT_LE(coins, 3000 - 2500 + 300);
  }

  // The game starts again and goes straight to the level, the garage unopened.
  std::ofstream(script) << "1.2 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                           "1.6 click \"Canvas/Mode Panel/Modes/City Parking\"\n"
                           "2.0 click LevelManager.buttons[0]\n"
                           "5.0 key Up down\n13.0 key Up up\n15.0 key Down down\n18.5 key Down up\n";
  // The drive is the same as before, only earlier: the keys change 3, 11, 13 and 16.5 seconds
  // after the level button, which was pressed at 32.0 in the first run and at 2.0 here.
  LevelLook again;
  // playAndLook appends to the list, so lines of the first run would otherwise stay in it.
  lines.clear();
  EXPECT_EQ(playAndLook(prefs, script, 40, again, lines), 0) << "won again";
  EXPECT_EQ(again.bus.rfind("Bus2", 0), 0u) << again.bus;
  EXPECT_EQ(again.flag, 3) << "Bus2's flag, not Bus1's";
  EXPECT_EQ(again.sticker, 2);
  EXPECT_EQ(again.wheel, 1);
  fs::remove(script);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
}

}  // namespace
