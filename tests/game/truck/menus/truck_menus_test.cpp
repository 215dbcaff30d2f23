// The truck menus: first-run seeding, the level list, the showroom, the level
// loader, upgrades and paint, on small scenes built in code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/register_ui_types.h"
#include "game/run_state/run_state.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/menus/level_select.h"
#include "game/truck/menus/register_truck_menu_types.h"
#include "game/truck/menus/splash.h"
#include "game/truck/menus/upgrade_system.h"
#include "game/truck/play/item_manager.h"
#include "game/truck/play/truck_play_types.h"
#include "kits/truckkit/vehicle_control.h"

namespace game {
namespace {

using namespace mp;
namespace fs = std::filesystem;

// A fixed step makes waits countable in frames; the splash test relies on 60 of them making one
// second.
constexpr double kFrame = 1.0 / 60;

/// A drive that only holds the settings upgrades change.
struct FakeDrive : Behaviour, VehicleControl {
  bool on = true;
  // The starting figures 1, 0 and 1 appear in none of the upgrade tables below, so a drive still
  // holding them was not touched by the loader.
  float power = 1, brake = 0, top = 1;
  bool controlEnabled() const override { return on; }
  void setControlEnabled(bool v) override { on = v; }
  float enginePower() const override { return power; }
  void setEnginePower(float v) override { power = v; }
  float brakingPower() const override { return brake; }
  void setBrakingPower(float v) override { brake = v; }
  float topSpeed() const override { return top; }
  void setTopSpeed(float v) override { top = v; }
};

// The scene files hold no objects; they exist so that a load succeeds and the active scene's name
// can be checked. Everything else in a scene is made by the helpers and the tests.
class TruckMenus : public ::testing::Test {
 protected:
  // Declared first and so destroyed last, after the engine and the objects living in it.
  std::unique_ptr<PrefStore> store = PrefStore::openInMemory();
  InputSystem input;
  SceneManager scenes;
  // Declared after the two systems, whose addresses it is given, so it is destroyed before them.
  Engine engine;

  TruckMenus() {
    // Types go into the process-wide registry once, however many tests build this fixture.
    static bool registered = [] {
      registerUiTypes();
      registerTruckPlayTypes();
      registerTruckMenuTypes();
      TypeRegistry::global().add<FakeDrive>("FakeDrive");
      return true;
    }();
    (void)registered;
    resetRunState();
    // Bound before a test creates its first component, because MainUtility already reads and
    // writes keys while it is being added.
    Prefs::bind(store.get());
    // The folder is named after the running test, so tests run in separate processes do not delete
    // each other's scenes.
    dir_ = fs::path(MP_BINARY_DIR) / "truck-menus-test" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Files left by an earlier run are removed, so the folder holds just the four scenes written
    // next.
    fs::remove_all(dir_);
    for (const char* s : {"Truck Menu", "DayLevel", "NightLevel", "Level"}) {
      fs::create_directories(dir_ / "scenes");
      std::ofstream(dir_ / "scenes" / (std::string(s) + ".json")) << R"({"objects": []})";
    }
    Assets::setContentRoot(dir_.string());
    engine.addSystem(&input);
    engine.addSystem(&scenes);
  }
  ~TruckMenus() override {
    // Prefs is unbound here because the store is destroyed right after this body, along with the
    // other members.
    Prefs::bind(nullptr);
    resetRunState();
  }

  // The request alone does not switch scenes; the frame does. Tests call this before creating
  // their objects, so that loaders start with the right scene active. A failed load ends this
  // helper but not the calling test, because a fatal assertion returns from its own function only.
  void open(const char* scene) {
    ASSERT_TRUE(scenes.loadScene(scene));
    engine.frame(kFrame);
  }
  SceneObject* obj(const std::string& name, bool active = true) {
    SceneObject* o = engine.createObject(name);
    o->setActive(active);
    return o;
  }
  Text* text(const std::string& name) { return obj(name)->addComponent<Text>(); }
  fs::path dir_;
};

// No frame is run in this test: the seeding happens while the component is being added.
TEST_F(TruckMenus, AFirstRunSeedsTheKeysOnceUntilTheStoreIsCleared) {
  obj("Utility")->addComponent<MainUtility>();
  EXPECT_EQ(Prefs::getInt(keys::kTruckCoins), 1400);
  for (const std::string& k : {keys::level(0), keys::truck(0), std::string(keys::kAmbientSound), std::string(keys::kAmplifyColor),
                               std::string(keys::kFirstRun), std::string(keys::kSea)})
    EXPECT_EQ(Prefs::getInt(k), 3) << k;
  EXPECT_FLOAT_EQ(Prefs::getFloat(keys::kViewDistance), 430);

  // 55 is neither the seeded 1400 nor the 0 of a missing key, so a second seeding or a lost key
  // would both show.
  Prefs::setInt(keys::kTruckCoins, 55);
  auto* again = obj("Utility 2")->addComponent<MainUtility>();
  again->startingScore = 9;
  EXPECT_EQ(Prefs::getInt(keys::kTruckCoins), 55) << "a second creation changes nothing";

  // The first-run mark is a key like the others, so clearing the store removes it too, and the
  // next creation seeds again.
  Prefs::deleteAll();
  obj("Utility 3")->addComponent<MainUtility>();
  EXPECT_EQ(Prefs::getInt(keys::kTruckCoins), 1400) << "after a clear the keys are seeded again";
}

// Both passes press the same keys and differ only in the developer flag. Without it E and H change
// nothing; with it E adds 14000 coins, so 100 becomes 14100, and H clears the store and logs one
// line.
TEST_F(TruckMenus, TheClearAndCoinKeysActOnlyInDeveloperRuns) {
  obj("Utility")->addComponent<MainUtility>();
  Text* counter = text("Coins");
  auto* list = obj("List")->addComponent<LevelSelect>();
  list->TotalCoins = counter;
  engine.frame(kFrame);
  for (bool developer : {false, true}) {
    MainUtility::developerKeys = developer;
    // Set anew in each pass, so both start from 100 coins and the key is there for H to remove.
    Prefs::setInt(keys::kTruckCoins, 100);
    input.state().keyEvent(Key::E, true);
    engine.frame(kFrame);
    // The release gets a frame of its own, so the next press of the key counts as a new one.
    input.state().keyEvent(Key::E, false);
    engine.frame(kFrame);
    EXPECT_EQ(Prefs::getInt(keys::kTruckCoins), developer ? 14100 : 100);
    if (developer) {
      EXPECT_EQ(counter->text, "14100") << "the counter shows the added coins at once";
    }
    std::vector<std::string> lines;
    // The observer writes into a vector local to this pass, so it has to be removed before the
    // pass ends.
    int id = Log::addObserver([&](std::string_view l) { lines.emplace_back(l); });
    input.state().keyEvent(Key::H, true);
    engine.frame(kFrame);
    input.state().keyEvent(Key::H, false);
    engine.frame(kFrame);
    Log::removeObserver(id);
    EXPECT_EQ(Prefs::hasKey(keys::kTruckCoins), !developer) << "a player's H is the horn, never a wipe";
    EXPECT_EQ(lines.size(), developer ? 1u : 0u);
  }
}

class LevelList : public TruckMenus {
 protected:
  // Builds a level list with one lock, one time label and one price per level, all three indexed
  // by the level's number. Prices are 100, 200, 300 and so on. Every lock starts visible and only
  // the list panel is open. No frame is run, so a test can still seed keys before the list starts.
  LevelSelect* list(int levels) {
    auto* l = obj("Levels")->addComponent<LevelSelect>();
    for (int i = 0; i < levels; ++i) {
      l->Locks.push_back(obj("Lock " + std::to_string(i)));
      l->bestTime.push_back(text("Best " + std::to_string(i)));
      l->levelValues.push_back(100 * (i + 1));
    }
    l->TotalCoins = text("Coins");
    l->Shop = obj("Shop", false);
    l->LevelSelectMenu = obj("List");
    l->CarSelectMenu = obj("Showroom", false);
    l->nightMode = obj("Night")->addComponent<Toggle>();
    // Set without notifying, so the starting state does not count as a player's choice.
    l->nightMode.get()->setIsOnWithoutNotify(false);
    return l;
  }
};

// Times are cut down to whole seconds and padded to two digits: 12 minutes and 7.9 seconds read
// "12:07", not "12:08".
TEST_F(LevelList, BestTimesLocksAndTheBalanceShowOnTheFirstFrame) {
  struct Case {
    float minutes, seconds;
    const char* caption;
  } cases[] = {{0, 0, "Best Time 00:00"}, {12, 7.9f, "Best Time 12:07"}, {3, 45, "Best Time 03:45"}};
  for (int i = 0; i < 3; ++i) {
    // The first row writes no keys, so its "00:00" covers a level that has never been finished.
    if (cases[i].minutes + cases[i].seconds > 0) {
      Prefs::setFloat(keys::minutes(i), cases[i].minutes);
      Prefs::setFloat(keys::seconds(i), cases[i].seconds);
    }
  }
  // Level 1 is the one level marked as owned. Level 0 gets no key, and its lock stays visible: the
  // list makes no exception for the first level.
  Prefs::setInt(keys::level(1), 3);
  Prefs::setInt(keys::kTruckCoins, 250);
  Prefs::setInt(keys::kNightMode, 3);
  LevelSelect* l = list(3);
  engine.frame(kFrame);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l->bestTime[size_t(i)].get()->text, cases[i].caption);
  EXPECT_TRUE(l->Locks[0].get()->activeSelf());
  EXPECT_FALSE(l->Locks[1].get()->activeSelf());
  EXPECT_EQ(l->TotalCoins.get()->text, "250");
  EXPECT_TRUE(l->nightMode.get()->isOn);
}

// SelectLevel does one of three things. An owned level is stored as the choice and opens the
// showroom, an affordable one is bought and leaves the list open, and one that costs too much
// opens the shop. A balance equal to the price is enough here, unlike in the upgrade shop.
TEST_F(LevelList, BuyingWithExactCoinsLeavesZeroAndTheListOpenThenASecondPressOpensTheShowroom) {
  Prefs::setInt(keys::kTruckCoins, 200);
  LevelSelect* l = list(3);
  engine.frame(kFrame);
  l->SelectLevel(1);  // costs 200
  EXPECT_EQ(Prefs::getInt(keys::kTruckCoins), 0);
  EXPECT_EQ(Prefs::getInt(keys::level(1)), 3);
  EXPECT_EQ(l->TotalCoins.get()->text, "0");
  EXPECT_FALSE(l->Locks[1].get()->activeSelf());
  EXPECT_TRUE(l->LevelSelectMenu.get()->activeSelf());
  EXPECT_FALSE(l->CarSelectMenu.get()->activeSelf());

  // The purchase left 0 coins, so the price of 300 cannot be met and level 2 gets no key.
  l->SelectLevel(2);  // 300, too dear
  EXPECT_TRUE(l->Shop.get()->activeSelf());
  EXPECT_EQ(Prefs::getInt(keys::level(2)), 0);

  // The same call as before, but the level now holds 3, so this press selects it and takes no
  // coins.
  l->SelectLevel(1);
  EXPECT_EQ(Prefs::getInt(keys::kLevelId), 1);
  EXPECT_TRUE(l->CarSelectMenu.get()->activeSelf());
  EXPECT_FALSE(l->LevelSelectMenu.get()->activeSelf());

  // One index below the range, the first one past the three levels, and one far beyond; the stored
  // choice stays at 1.
  for (int bad : {-1, 3, 1 << 30}) l->SelectLevel(bad);  // nothing, and no crash
  EXPECT_EQ(Prefs::getInt(keys::kLevelId), 1);
}

// list() wires no listener, so SetNightMode is called by hand. The last change to on comes without
// a call, and the toggle was off at the second call, yet 3 is stored: the call asks for a save,
// and the value is read when the frame ends.
TEST_F(LevelList, TheNightValueIsTheToggleStateAtTheEndOfTheFrame) {
  LevelSelect* l = list(1);
  engine.frame(kFrame);
  Toggle* t = l->nightMode.get();
  t->setIsOn(true);
  l->SetNightMode();
  t->setIsOn(false);
  l->SetNightMode();
  t->setIsOn(true);
  EXPECT_FALSE(Prefs::hasKey(keys::kNightMode));
  engine.frame(kFrame);
  EXPECT_EQ(Prefs::getInt(keys::kNightMode), 3);
}

class Showroom : public TruckMenus {
 protected:
  // Builds a showroom whose trucks cost 0, 1000, 2000 and so on. Lock and Buy start visible, Shop
  // and Loading hidden, so each change asserted later is the showroom's doing. Keys are read when
  // it starts, so tests seed them before the first frame.
  VehicleSelect* room(int trucks) {
    auto* v = obj("Showroom")->addComponent<VehicleSelect>();
    for (int i = 0; i < trucks; ++i) {
      // The trucks are templates kept outside the scene, so a search by tag finds the copy on show
      // and not the originals.
      SceneObject* t = engine.createDetached("Truck " + std::to_string(i), nullptr, true);
      // The copy keeps its template's tag and name, and shownName() depends on both.
      t->setTag("Player");
      v->vehicles.push_back(TemplateRef{"", t});
      v->Values.push_back(1000 * i);
    }
    SceneObject* point = obj("Point");
    point->setPosition({5, 0, 2});
    v->point = point;
    v->Lock = obj("Lock");
    v->Buy = obj("Buy");
    v->Shop = obj("Shop", false);
    v->Loading = obj("Loading", false);
    v->TotalScore = text("Score");
    v->VehicleValue = text("Value");
    // Both names match scene files written by the fixture, so starting a level can really load it.
    v->LevelNameDay = "DayLevel";
    v->LevelNameNight = "NightLevel";
    return v;
  }
  std::string shownName() {
    SceneObject* p = engine.findWithTag("Player");
    return p ? p->name() : "";
  }
};

// Three trucks have the indices 0 to 2. Going back from 0 stays at 0, and three steps forward give
// 1, 2 and 2 again. Even a step that cannot move replaces the truck and writes the index.
TEST_F(Showroom, BrowsingStopsAtBothEndsButMakesTheTruckAgainAndWritesItsIndex) {
  Prefs::setInt(keys::truck(0), 3);
  VehicleSelect* v = room(3);
  engine.frame(kFrame);
  EXPECT_EQ(shownName(), "Truck 0");
  EXPECT_FALSE(v->Lock.get()->activeSelf());
  SceneObject* first = engine.findWithTag("Player");
  EXPECT_EQ(first->position(), Vec3(5, 0, 2));
  v->PrevVehicle();
  engine.frame(kFrame);
  EXPECT_EQ(v->shownIndex(), 0);
  EXPECT_EQ(Prefs::getInt(keys::kTruckId), 0);
  EXPECT_NE(engine.findWithTag("Player"), first) << "created anew even without a move";
  // Three changes within one frame must leave a single truck behind, which the tag count below
  // checks.
  v->NextVehicle();
  v->NextVehicle();
  v->NextVehicle();
  engine.frame(kFrame);
  EXPECT_EQ(v->shownIndex(), 2);
  EXPECT_EQ(Prefs::getInt(keys::kTruckId), 2) << "written whether or not the truck is owned";
  EXPECT_EQ(shownName(), "Truck 2");
  EXPECT_EQ(engine.findAllWithTag("Player").size(), 1u);
  EXPECT_TRUE(v->Lock.get()->activeSelf());
  EXPECT_EQ(v->VehicleValue.get()->text, "2000");
}

// The figures come from the upgrade tables at the stored levels. Engine level 0 gives 1000 x 5 =
// 5000 N m, shown as 5.0 kN m. Speed level 0 gives 50 x 1.609344 = 80.5, shown as 80 km/h, and
// level 1 gives 60 x 1.609344 = 96.6, shown as 97.
TEST_F(Showroom, TheCardNamesTheTruckGivesItsFiguresAsBoughtAndDriveLooksDoneOnlyWhenOwned) {
  Prefs::setInt(keys::truck(0), 3);
  VehicleSelect* v = room(2);
  // Truck 1 drives in mph with a first gear of 2.5 on two wheels: 1000 per wheel pulls 5 kN m.
  auto* up = v->vehicles[1].get()->addComponent<UpgradeLoader>();
  // Two entries mean one step to buy, hence the "0/1" on the card: the first entry is the truck as
  // delivered.
  up->enginePower = {1000, 1200};
  up->maxSpeed = {50, 60};
  up->fuelUpgrade = {0.3f, 0.4f};
  up->kmhPerSpeedUnit = 1.609344f;
  up->wheelTorquePerPower = 5;
  v->VehicleName = text("Name");
  v->VehicleFigures = text("Figures");
  v->Drive = obj("Drive")->addComponent<Button>();
  engine.frame(kFrame);
  EXPECT_EQ(v->VehicleName.get()->text, "Truck 0");
  EXPECT_TRUE(v->Drive.get()->interactable);
  EXPECT_EQ(v->VehicleFigures.get()->text, "") << "a truck without tables has no figures";
  v->NextVehicle();
  engine.frame(kFrame);
  EXPECT_EQ(v->VehicleName.get()->text, "Truck 1");
  EXPECT_FALSE(v->Drive.get()->interactable) << "not owned: DRIVE does not invite a press";
  EXPECT_EQ(v->VehicleFigures.get()->text, "PULL  5.0 kN m\nTOP SPEED  80 km/h\nENGINE 0/1  SPEED 0/1  FUEL 0/1");
  // The key is written without telling the showroom, so the card has to notice the new level by
  // itself on the next frame.
  Prefs::setInt(keys::speed(1), 1);  // bought in the upgrade panel
  engine.frame(kFrame);
  EXPECT_EQ(v->VehicleFigures.get()->text, "PULL  5.0 kN m\nTOP SPEED  97 km/h\nENGINE 0/1  SPEED 1/1  FUEL 0/1");
  Prefs::setInt(keys::kTruckCoins, 5000);
  // No frame follows, so the purchase itself has to refresh the button.
  v->BuyVehicle();
  EXPECT_TRUE(v->Drive.get()->interactable) << "bought: DRIVE is live";
}

// Truck 1 costs exactly the 1000 coins stored, so the purchase leaves 0. SelectVehicle does
// nothing before it and loads a scene after it.
TEST_F(Showroom, OnlyAnOwnedTruckStartsTheLevelAndNightPicksTheNightScene) {
  Prefs::setInt(keys::truck(0), 3);
  Prefs::setInt(keys::kTruckCoins, 1000);
  VehicleSelect* v = room(2);
  engine.frame(kFrame);
  v->NextVehicle();
  v->SelectVehicle();
  engine.frame(kFrame);
  // This test opens no scene itself, so the empty name shows that no load took place.
  EXPECT_EQ(engine.activeSceneName(), "") << "truck 1 is not owned";
  v->BuyVehicle();
  EXPECT_EQ(Prefs::getInt(keys::kTruckCoins), 0);
  EXPECT_EQ(v->TotalScore.get()->text, "0");
  EXPECT_FALSE(v->Buy.get()->activeSelf());
  // Set after the showroom has started, so the night choice has to be read when the truck is
  // selected.
  Prefs::setInt(keys::kNightMode, 3);
  v->SelectVehicle();
  // Checked before the frame, because the loading panel must be up while the old scene is still
  // active.
  EXPECT_TRUE(v->Loading.get()->activeSelf());
  engine.frame(kFrame);
  EXPECT_EQ(engine.activeSceneName(), "NightLevel");
  EXPECT_EQ(Prefs::getInt(keys::kTruckId), 1);
}

// Index 7 is past the two trucks and -2 is below them; both fall back to index 0.
TEST_F(Showroom, AStoredTruckIndexOutsideTheShowroomShowsTheFirstTruck) {
  for (int stored : {7, -2}) {
    Prefs::setInt(keys::kTruckId, stored);
    room(2);
    engine.frame(kFrame);
    EXPECT_EQ(shownName(), "Truck 0") << stored;
    // Removed so that the next pass finds its own truck by tag and not this one; the frame
    // afterwards completes the removal.
    engine.destroy(engine.findWithTag("Player"));
    engine.frame(kFrame);
  }
}

// Both passes build the same objects, so the difference in outcome comes from the active scene
// alone. In a level the chosen object is switched on and moved to the root; in the menu it stays
// inactive under its holder.
TEST_F(TruckMenus, TheLevelLoaderActivatesTheChosenLevelAtTheRootExceptInMenus) {
  for (const char* scene : {"Level", "Truck Menu"}) {
    open(scene);
    SceneObject* holder = obj("Holder");
    // The holder's offset tells a kept world position from a kept local one: level 2 sits at local
    // (0, 0, 2), which is (10, 0, 2) in the world. Detaching without converting would leave it at
    // x = 0.
    holder->setPosition({10, 0, 0});
    std::vector<Ref<SceneObject>> levels;
    for (int i = 0; i < 3; ++i) {
      SceneObject* l = engine.createObject("Level " + std::to_string(i), holder);
      l->setLocalPosition({0, 0, float(i)});
      l->setActive(false);
      levels.push_back(l);
    }
    auto* loader = obj("Loader")->addComponent<LevelLoader>();
    loader->Levels = levels;
    Prefs::setInt(keys::kLevelId, 2);
    engine.frame(kFrame);
    SceneObject* chosen = levels[2].get();
    const bool menu = std::string(scene) == "Truck Menu";
    EXPECT_EQ(chosen->activeSelf(), !menu) << scene;
    EXPECT_EQ(chosen->parent() == nullptr, !menu) << scene;
    if (!menu) {
      EXPECT_EQ(chosen->position(), Vec3(10, 0, 2)) << "keeps its place in the world";
    }
  }
}

// With two levels in the list a stored 9 has no entry, so the loader falls back to the first one.
TEST_F(TruckMenus, AStoredLevelOutsideTheListPlaysLevelZero) {
  open("Level");
  auto* loader = obj("Loader")->addComponent<LevelLoader>();
  loader->Levels = {obj("Level 0", false), obj("Level 1", false)};
  Prefs::setInt(keys::kLevelId, 9);
  engine.frame(kFrame);
  EXPECT_TRUE(loader->Levels[0].get()->activeSelf());
  EXPECT_FALSE(loader->Levels[1].get()->activeSelf());
}

class Upgrades : public TruckMenus {
 protected:
  // Builds an upgrade shop for the truck in kTruckId, with a row of prices for each kind. The
  // price is looked up by the level already reached: engine steps cost 100, 110, 120 and so on,
  // speed starts at 200 and fuel at 300. Keys are read on the first frame, so tests set them
  // before or after this call but ahead of that frame.
  UpgradeSystem* shop(int max) {
    auto* u = obj("Upgrades")->addComponent<UpgradeSystem>();
    u->maxUpgradeLevel = max;
    // Inclusive, so the tables have max + 1 entries and a kind at its maximum still has an entry
    // at its index.
    for (int i = 0; i <= max; ++i) {
      u->enginePrice.push_back(100 + 10 * i);
      u->speedPrice.push_back(200 + 10 * i);
      u->fuelPrice.push_back(300 + 10 * i);
    }
    u->ScoreTXT = text("Score");
    u->EngineTXT = text("Engine");
    u->SpeedTXT = text("Speed");
    u->FuelTXT = text("Fuel");
    u->enginePriceText = text("Engine price");
    u->speedPriceText = text("Speed price");
    u->fuelPriceText = text("Fuel price");
    u->Shop = obj("Shop", false);
    u->engineButton = obj("Engine buy")->addComponent<Button>();
    u->speedButton = obj("Speed buy")->addComponent<Button>();
    u->fuelButton = obj("Fuel buy")->addComponent<Button>();
    return u;
  }
};

// The balance has to exceed the price. 160 coins do not buy the step that costs 160, while 161 do
// and leave 1. At level 7 of 7 the caption changes, the button goes dead, and a further call takes
// no coins.
TEST_F(Upgrades, ExactCoinsAreRefusedAndTheLastLevelStops) {
  Prefs::setInt(keys::kTruckId, 1);
  Prefs::setInt(keys::engine(1), 6);
  Prefs::setInt(keys::kTruckCoins, 160);  // the step from 6 costs 160
  UpgradeSystem* u = shop(7);
  engine.frame(kFrame);
  EXPECT_EQ(u->EngineTXT.get()->text, "6 /7");
  EXPECT_EQ(u->enginePriceText.get()->text, "160 $");
  u->EngineUpgrade();
  EXPECT_TRUE(u->Shop.get()->activeSelf()) << "a balance equal to the price is not enough";
  EXPECT_EQ(Prefs::getInt(keys::engine(1)), 6);

  Prefs::setInt(keys::kTruckCoins, 161);
  u->EngineUpgrade();
  EXPECT_EQ(Prefs::getInt(keys::kTruckCoins), 1);
  EXPECT_EQ(Prefs::getInt(keys::engine(1)), 7);
  EXPECT_EQ(u->EngineTXT.get()->text, "7 /7");
  EXPECT_EQ(u->enginePriceText.get()->text, "Completed") << "at the maximum, not only from level 10";
  EXPECT_FALSE(u->engineButton.get()->interactable) << "and its button looks done";
  EXPECT_TRUE(u->speedButton.get()->interactable);
  // Plenty of coins, so the refusal that follows can only come from the level limit.
  Prefs::setInt(keys::kTruckCoins, 100000);
  u->EngineUpgrade();
  EXPECT_EQ(Prefs::getInt(keys::engine(1)), 7) << "nothing past the maximum";
  EXPECT_EQ(Prefs::getInt(keys::kTruckCoins), 100000);
}

// Speed level 6 costs 200 + 10 x 6 = 260, while the engine at 7 has nothing left to sell. Truck 3
// has no keys, so its engine is at level 0 and costs 100.
TEST_F(Upgrades, AKindStoredAtItsMaximumOpensCompletedAndOneBelowOpensForSale) {
  Prefs::setInt(keys::kTruckId, 2);
  Prefs::setInt(keys::engine(2), 7);
  Prefs::setInt(keys::speed(2), 6);
  UpgradeSystem* u = shop(7);
  engine.frame(kFrame);
  EXPECT_EQ(u->enginePriceText.get()->text, "Completed");
  EXPECT_FALSE(u->engineButton.get()->interactable);
  EXPECT_EQ(u->speedPriceText.get()->text, "260 $");
  EXPECT_TRUE(u->speedButton.get()->interactable);
  Prefs::setInt(keys::kTruckId, 3);  // browsing to a truck with nothing bought
  // The shop does not have to be reopened for another truck: this call reads the levels for the
  // new id, and it must enable buttons again as well as disable them.
  u->LoadUpgrade();
  EXPECT_TRUE(u->engineButton.get()->interactable) << "the next truck's button is for sale again";
  EXPECT_EQ(u->enginePriceText.get()->text, "100 $");
}

TEST_F(TruckMenus, TheControlChoiceMarksTheStoredSetWhenTheMenuOpensAndMovesOnAPress) {
  struct Case {
    const char* what;
    int stored;  ///< -1: never chosen
    int marked;
  };
  const Case cases[] = {{"never chosen: no mark", -1, -1}, {"arrows", 0, 0}, {"wheel", 1, 1}, {"tilt", 2, 2}};
  for (const Case& k : cases) {
    // Each row ends with 2 stored, so a new store keeps that choice out of the row after it.
    store = PrefStore::openInMemory();
    Prefs::bind(store.get());
    // A row with -1 writes nothing, which differs from 0: a stored 0 marks the arrows, while a
    // missing key marks none.
    if (k.stored >= 0) Prefs::setInt(keys::kControll, k.stored);
    auto* choice = obj("Menu")->addComponent<ControllSelection>();
    for (int i = 0; i < 3; ++i) choice->marks.push_back(obj("Mark " + std::to_string(i), false));
    engine.frame(kFrame);
    // For the first row marked is -1, which equals no index, so all three marks must be hidden.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(choice->marks[size_t(i)].get()->activeSelf(), i == k.marked) << k.what << ", mark " << i;
    choice->SelectControl(2);
    EXPECT_EQ(Prefs::getInt(keys::kControll), 2);
    // No frame lies between the press and this check: the call moves the mark itself and hides the
    // old one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(choice->marks[size_t(i)].get()->activeSelf(), i == 2) << k.what << ", pressed tilt";
    // The old menu goes away before the next row, so that two of them are never open together.
    engine.destroy(&choice->object());
    engine.frame(kFrame);
  }
}

TEST_F(Upgrades, TheCaptionKeepsTheRealMaximumAfterAPurchase) {
  Prefs::setInt(keys::kTruckCoins, 100000);
  UpgradeSystem* u = shop(10);
  engine.frame(kFrame);
  u->SpeedUpgrade();
  u->FuelUpgrade();
  EXPECT_EQ(u->SpeedTXT.get()->text, "1 /10");
  EXPECT_EQ(u->FuelTXT.get()->text, "1 /10");
  // One step is already bought, so nine of these twelve calls reach level 10 and three are
  // refused. The ten speed steps cost 2450 in all, far below the 100000 stored, so coins are not
  // what stops them.
  for (int i = 0; i < 12; ++i) u->SpeedUpgrade();
  EXPECT_EQ(u->SpeedTXT.get()->text, "10 /10");
  EXPECT_EQ(u->speedPriceText.get()->text, "Completed");
}

// No frame is run, so the shop has not started: the toggle has to read the truck's ownership key
// on each call.
TEST_F(Upgrades, ThePanelOpensOnlyForAnOwnedTruck) {
  UpgradeSystem* u = shop(3);
  SceneObject* panel = obj("Panel", false);
  Prefs::setInt(keys::kTruckId, 2);
  u->ToggleUpgradeMenu(panel);
  EXPECT_FALSE(panel->activeSelf());
  Prefs::setInt(keys::truck(2), 3);
  u->ToggleUpgradeMenu(panel);
  EXPECT_TRUE(panel->activeSelf());
  u->ToggleUpgradeMenu(panel);
  EXPECT_FALSE(panel->activeSelf());
}

// Each stored level is an index into its table: engine 2 gives 3000, speed 1 gives 120, fuel 2
// gives 0.5. Engine level 40 is past the four entries and takes the last, 3500. In the menu the
// drive keeps its 1 and the interval stays at 0.3, although fuel level 2 would give 0.5.
TEST_F(Upgrades, TheLoaderAppliesStoredLevelsInALevelAndOnlyHidesTheRainInAMenu) {
  struct Case {
    const char* scene;
    int engineLevel;
    float power, top, interval;
    bool rain;
  } cases[] = {
      {"Level", 2, 3000, 120, 0.5f, true},
      {"Level", 40, 3500, 120, 0.5f, true},  // beyond the table: its last entry
      {"Truck Menu", 2, 1, 1, 0.3f, false},
  };
  for (const Case& c : cases) {
    open(c.scene);
    // The loader is not handed the item manager or the drive; it has to find both when it starts,
    // so they are in place before the frame.
    auto* items = obj("Items")->addComponent<ItemManager>();
    Prefs::setInt(keys::kTruckId, 0);
    Prefs::setInt(keys::engine(0), c.engineLevel);
    Prefs::setInt(keys::speed(0), 1);
    Prefs::setInt(keys::fuel(0), 2);
    SceneObject* truck = obj("Truck");
    auto* drive = truck->addComponent<FakeDrive>();
    auto* loader = truck->addComponent<UpgradeLoader>();
    loader->enginePower = {2000, 2500, 3000, 3500};
    loader->maxSpeed = {100, 120, 140, 160};
    loader->fuelUpgrade = {0.3f, 0.4f, 0.5f, 0.6f};
    // Starts active, so the menu row needs the loader to hide it.
    loader->rain = obj("Rain");
    engine.frame(kFrame);
    EXPECT_FLOAT_EQ(drive->enginePower(), c.power) << c.scene << " " << c.engineLevel;
    EXPECT_FLOAT_EQ(drive->topSpeed(), c.top) << c.scene;
    EXPECT_FLOAT_EQ(items->FualInterval, c.interval) << c.scene;
    EXPECT_EQ(loader->rain.get()->activeSelf(), c.rain) << c.scene;
  }
}

// The paint starts at a red of 0.9 and colour i has a red of i / 10, so the red channel tells
// which colour was applied. Index 3 gives 0.3. Index 8 is already refused even though the list
// holds ten: it would give 0.8, but the paint keeps 0.9.
TEST_F(TruckMenus, PaintPicksTheStoredColourAndIgnoresIndicesBeyondEight) {
  std::vector<Color> colors;
  for (int i = 0; i < 10; ++i) colors.push_back(Color(i / 10.0f, 0, 0, 1));
  // Stands for a truck with no colour key at all. Such a truck keeps its paint; treating the
  // missing key as 0 would turn the red to 0.0.
  constexpr int kNeverPainted = -100;
  struct Case {
    int stored;
    float red;
  } cases[] = {{3, 0.3f}, {0, 0.0f}, {8, 0.9f}, {-1, 0.9f}, {kNeverPainted, 0.9f}};
  for (const Case& c : cases) {
    store = PrefStore::openInMemory();
    Prefs::bind(store.get());
    // The key ends in the loader's CarID, here "4"; with a different id the loader would not find
    // this colour.
    if (c.stored != kNeverPainted) Prefs::setInt("TruckColor4", c.stored);
    auto paint = std::make_shared<Material>(MaterialKind::Lit, Color(0.9f, 0.9f, 0.9f, 1));
    auto* loader = obj("Truck")->addComponent<ColorLoader>();
    loader->Colors = colors;
    loader->CarID = "4";
    // The loader shares the test's material, so the colour it sets can be read back through paint.
    loader->mat.ptr = paint;
    engine.frame(kFrame);
    EXPECT_FLOAT_EQ(paint->color().r, c.red) << c.stored;
  }
}

// The picker knows the truck on show just by its Player tag and reaches the ColorLoader on the
// child object, whose material it repaints at once. The index is stored under the truck id, so
// picking colour 1 for truck 3 writes truckColor(3) = 1.
TEST_F(TruckMenus, ThePickerPaintsTheShownTruckAndStoresTheIndex) {
  auto paint = std::make_shared<Material>(MaterialKind::Lit, Color(1, 1, 1, 1));
  SceneObject* truck = obj("Truck");
  truck->setTag("Player");
  auto* loader = engine.createObject("Body", truck)->addComponent<ColorLoader>();
  loader->mat.ptr = paint;
  auto* picker = obj("Picker")->addComponent<ColorPicker>();
  picker->Colors = {Color(1, 0, 0, 1), Color(0, 1, 0, 1)};
  Prefs::setInt(keys::kTruckId, 3);
  picker->SetColor(1);
  EXPECT_EQ(Prefs::getInt(keys::truckColor(3)), 1);
  EXPECT_EQ(paint->color(), Color(0, 1, 0, 1));
  // Two swatches have the indices 0 and 1, so 2 is the first one outside, and the stored choice
  // stays.
  picker->SetColor(2);  // no such swatch: nothing
  EXPECT_EQ(Prefs::getInt(keys::truckColor(3)), 1);
}

// 179 frames of 1/60 s make 2.98 s, just short of a three-second wait, and no scene may be active
// yet. Three more bring it to 3.03 s, which leaves room for the load to take effect on a frame
// after the wait has run out.
TEST_F(TruckMenus, TheSplashLoadsTheNextSceneAfterItsWait) {
  auto* s = obj("Splash")->addComponent<Splash>();
  s->scenetoLoad = "Truck Menu";
  for (int i = 0; i < 179; ++i) engine.frame(kFrame);
  EXPECT_EQ(engine.activeSceneName(), "");
  for (int i = 0; i < 3; ++i) engine.frame(kFrame);
  EXPECT_EQ(engine.activeSceneName(), "Truck Menu");
}

}  // namespace
}  // namespace game
