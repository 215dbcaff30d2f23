// The truck game from its splash through the real menu buttons into a night
// level: what the store holds afterwards, what the log says, and what the
// level shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include <stb/stb_image.h>

#include "../support/process_run.h"
#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/pref_store.h"
#include "game/truck/menus/upgrade_system.h"
#include "game/truck/play/item_manager.h"
#include "game/truck/vehicle/truck_lights.h"
#include "kits/truckkit/vehicle_control.h"
#include "kits/vehicles/designs.h"
#include "truck_run.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("mp_truckmenu_e2e_" + std::to_string(getpid()) + "_" + name);
}
void removePrefs(const fs::path& p) {
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
}
mp::test::ProcessRun motorpool(const fs::path& prefs, const std::string& args) {
  return mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --prefs " + prefs.string() + " " + args);
}

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  /// Mean of one channel (0 red, 1 green, 2 blue, 3 all) over a box from the top left.
  double mean(int x0, int y0, int x1, int y1, int channel = 3) const {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) {
        const unsigned char* p = &rgb[size_t((y * w + x) * 3)];
        sum += channel == 3 ? (p[0] + p[1] + p[2]) / 3.0 : p[channel];
      }
    return n ? sum / n : 0;
  }
};
Shot load(const fs::path& p) {
  Shot s;
  int n = 0;
  if (unsigned char* data = stbi_load(p.c_str(), &s.w, &s.h, &n, 3)) {
    s.rgb.assign(data, data + size_t(s.w * s.h * 3));
    stbi_image_free(data);
  }
  return s;
}

// Seeded 1400 coins: level 1 (500), the second truck (600) and its first
// engine step (200, which needs more than its price) leave 100.
const char* kReplay = R"(# splash (3 s), then the truck menu
4.5 click "Canvas/Level Select/Levels/Level 1"
5.0 click "Canvas/Level Select/Night/Night Toggle"
5.5 click "Canvas/Level Select/Levels/Level 1"
6.0 click "Canvas/Car Select/Next"
6.5 click "Canvas/Car Select/Actions/Buy"
7.0 click "Canvas/Car Select/Paint/Swatches/Colour 3"
7.5 click "Canvas/Car Select/Actions/Upgrades"
8.0 click "Canvas/Car Select/Upgrade Panel/ENGINE/Upgrade"
8.5 click "Canvas/Car Select/Actions/Drive"
)";

TEST(TruckMenus, FromTheSplashABoughtPaintedUpgradedTruckDrivesTheBoughtLevelAtNight) {
  fs::path prefs = scratch("run.db"), replay = scratch("run.txt"), shot = scratch("level.png");
  removePrefs(prefs);
  std::ofstream(replay) << kReplay;
  auto r = motorpool(prefs, "--headless --scene Splash --seconds 13 --replay " + replay.string() + " --screenshot 12.5:" +
                                shot.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "0\n") << "the engine upgrade logs the level it starts from, and nothing else is logged";

  auto store = mp::PrefStore::openFile(prefs);
  EXPECT_EQ(store->getInt("FirstRun"), 3);
  EXPECT_EQ(store->getInt("Level1"), 3) << "level 1 bought";
  EXPECT_EQ(store->getInt("LevelID"), 1);
  EXPECT_EQ(store->getInt("Truck1"), 3) << "the second truck bought";
  EXPECT_EQ(store->getInt("TruckID"), 1);
  EXPECT_EQ(store->getInt("TruckColor1"), 3) << "painted with the fourth colour";
  EXPECT_EQ(store->getInt("Engine1"), 1) << "one engine step";
  EXPECT_EQ(store->getInt("NightMode"), 3);
  EXPECT_EQ(store->getInt("Loaded"), 7) << "the level scene was reached (its camera's reload marker)";
  // The level pays as it is driven; with nobody driving, nothing was picked up.
  EXPECT_EQ(store->getInt("Coins"), 1400 - 500 - 600 - 200);

  Shot night = load(shot);
  ASSERT_EQ(night.w, 1280);
  EXPECT_LT(night.mean(0, 120, 1280, 200), 40) << "a night sky";
  // The road either side of the truck's body, against the dark field on the left.
  const double road = (night.mean(470, 390, 550, 420) + night.mean(730, 390, 810, 420)) / 2;
  EXPECT_GT(road, night.mean(100, 390, 180, 420) + 20) << "the headlights light the road ahead";

  // The same level with the truck's colour changed back to red: the saved colour is what the level shows.
  store->setInt("TruckColor1", 0);
  store->setInt("Loaded", 3);
  (void)store->flush();
  store.reset();
  fs::path red = scratch("red.png");
  ASSERT_EQ(motorpool(prefs, "--headless --scene MainLevelNight --seconds 2 --screenshot 1.5:" + red.string()).code, 0);
  Shot other = load(red);
  ASSERT_EQ(other.w, 1280);
  auto greenness = [](const Shot& s) { return s.mean(560, 480, 720, 580, 1) - s.mean(560, 480, 720, 580, 0); };
  EXPECT_GT(greenness(night), greenness(other) + 3) << "the truck in the level is green, not red";

  for (auto& p : {replay, shot, red}) fs::remove(p);
  removePrefs(prefs);
}

// The same run in this process, so the truck the night level spawned can be
// looked at: once the menu's engine upgrade logs its line, a check queued on
// the main thread every frame waits for the level and reads the live truck.
TEST(TruckMenus, InTheNightLevelTheTruckHasItsPaintItsEngineStepAndItsHeadlights) {
  fs::path prefs = scratch("live.db"), replay = scratch("live.txt");
  removePrefs(prefs);
  std::ofstream(replay) << kReplay;
  struct Seen {
    bool level = false, headlights = false;
    float power = 0, topSpeed = 0, fuelInterval = 0;
    mp::Color paint, paintWanted;
    std::string truck;
  } seen;
  std::function<void()> probe = [&] {
    mp::Engine& e = mp::Engine::current();
    if (e.activeSceneName() != "MainLevelNight" || e.frameClock() < 11.5) return e.post(probe);
    mp::SceneObject* truck = e.findWithTag("Player");
    if (!truck) return e.post(probe);
    seen.level = true;
    seen.truck = truck->name();
    for (auto& c : truck->components())
      if (auto* v = dynamic_cast<mp::VehicleControl*>(c.get())) {
        seen.power = v->enginePower();
        seen.topSpeed = v->topSpeed();
      }
    if (auto* paint = truck->getComponentInChildren<game::ColorLoader>(); paint && paint->mat && paint->Colors.size() > 3) {
      seen.paint = paint->mat->color();
      seen.paintWanted = paint->Colors[3];
    }
    if (auto* lights = truck->getComponent<game::TruckLights>(); lights && lights->frontLight.get())
      seen.headlights = lights->frontLight.get()->activeInHierarchy();
    if (auto* items = e.findObjectOfType<game::ItemManager>()) seen.fuelInterval = items->FualInterval;
  };
  bool started = false;
  int observer = mp::Log::addObserver([&](std::string_view line) {
    if (line == "0" && !started) {
      started = true;
      mp::Engine::current().post(probe);
    }
  });
  mp::app::Options o;
  o.headless = true;
  o.scene = "Splash";
  o.prefsPath = prefs.string();
  o.replayPath = replay.string();
  o.seconds = 12;
  mp::Log::setGameOutput(false);
  int code = mp::app::run(o);
  mp::Log::setGameOutput(true);
  mp::Log::removeObserver(observer);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.level) << "the night level was reached with a truck in it";
  EXPECT_EQ(seen.truck, "Yellow Tipper") << "the bought truck, the second of the showroom";
  // The tipper's tables (its design): engine at level 1; top speed and fuel at level 0.
  const mp::vehicles::KitDrive tipper = mp::vehicles::truckDesign("yellow_tipper").kitDrive;
  EXPECT_FLOAT_EQ(seen.power, tipper.enginePowerLevels[1]);
  EXPECT_GT(tipper.enginePowerLevels[1], tipper.enginePowerLevels[0]);
  EXPECT_FLOAT_EQ(seen.topSpeed, tipper.topSpeedLevels[0]);
  EXPECT_FLOAT_EQ(seen.fuelInterval, 0.3f);
  EXPECT_FLOAT_EQ(seen.paint.r, seen.paintWanted.r);
  EXPECT_FLOAT_EQ(seen.paint.g, seen.paintWanted.g);
  EXPECT_FLOAT_EQ(seen.paint.b, seen.paintWanted.b);
  EXPECT_GT(seen.paint.g, seen.paint.r) << "the fourth colour is the green";
  EXPECT_TRUE(seen.headlights);
  fs::remove(replay);
  removePrefs(prefs);
}

// Every step of the upgrade tables changes the drive: with everything at the
// top, the demo driver finishes a real level sooner than with nothing bought.
TEST(TruckMenus, TopUpgradesFinishARealLevelSoonerThanNone) {
  auto bestTime = [](int level) {
    fs::path prefs = scratch("demo" + std::to_string(level) + ".db");
    removePrefs(prefs);
    {
      auto s = mp::PrefStore::openFile(prefs);
      for (auto& [k, v] : {std::pair<const char*, int>{"LevelID", 1}, {"TruckID", 1}, {"Truck1", 3}, {"Loaded", 3}})
        s->setInt(k, v);
      for (const char* k : {"Engine1", "Speed1", "Fuel1"}) s->setInt(k, level);
      (void)s->flush();
    }
    auto r = motorpool(prefs, "--headless --demo --scene MainLevel --seconds 40");
    EXPECT_EQ(r.code, 0) << r.err;
    auto s = mp::PrefStore::openFile(prefs);
    EXPECT_EQ(s->getInt("First1"), 3) << "level 1 finished with upgrade level " << level;
    float t = s->getFloat("Minutes1") * 60 + s->getFloat("Seconds1");
    s.reset();
    removePrefs(prefs);
    return t;
  };
  const float none = bestTime(0), top = bestTime(7);
  EXPECT_GT(none, 0);
  EXPECT_LT(top, none);
}

// A phone player's first run, fingers only: from the splash through the menu
// (the arrows chosen, a route opened, the red truck) and along the route on
// the on-screen pedal and arrows over the finish line.
TEST(TruckMenus, ATouchOnlyRunFromTheSplashFinishesTheRouteWithTheRedTruck) {
  struct Case {
    const char* replay;
    int level, price;
  };
  for (const Case& k : {Case{"truck_touch_route0.txt", 0, 0}, Case{"truck_touch_route1.txt", 1, 500}}) {
    SCOPED_TRACE(k.replay);
    const fs::path replay = fs::path(MP_E2E_DIR) / "replays" / k.replay;
    std::ifstream in(replay);
    ASSERT_TRUE(in) << replay;
    for (std::string line; std::getline(in, line);)
      EXPECT_EQ(line.find(" key "), std::string::npos) << "touch only, no key: " << line;
    fs::path prefs = scratch(std::string("touch_") + k.replay + ".db");
    removePrefs(prefs);
    auto r = motorpool(prefs, "--headless --scene Splash --seconds 40 --replay " + replay.string());
    ASSERT_EQ(r.code, 0) << r.err;
    auto store = mp::PrefStore::openFile(prefs);
    const std::string n = std::to_string(k.level);
    EXPECT_EQ(store->getInt("Controll"), 0) << "the arrows chosen in the menu";
    EXPECT_EQ(store->getInt("TruckID"), 0) << "the red truck";
    EXPECT_EQ(store->getInt("First" + n), 3) << "the route was finished";
    const float seconds = store->getFloat("Minutes" + n) * 60 + store->getFloat("Seconds" + n);
    EXPECT_GT(seconds, 10) << "driven, not placed";
    EXPECT_LT(seconds, 40);
    EXPECT_GE(store->getInt("Coins"), 1400 - k.price + 4300) << "the finish award was paid and stored";
    store.reset();
    removePrefs(prefs);
  }
}

// Every swatch on every truck, pressed in the showroom and driven: the colour
// in the level is the colour of the swatch, not its neighbour in the list.
TEST(TruckMenus, EverySwatchOnEveryTruckIsThePaintTheLevelShows) {
  mp::test::TruckRun run("Truck Menu", {{"FirstRun", 3}, {"Coins", 1000}, {"Level0", 3}, {"Truck0", 3}, {"Truck1", 3},
                                        {"Truck2", 3}, {"Truck3", 3}});
  ASSERT_TRUE(run.loaded());
  auto paintOf = [&](std::string& name) {
    mp::SceneObject* truck = run.engine().findWithTag("Player");
    auto* loader = truck ? truck->getComponentInChildren<game::ColorLoader>() : nullptr;
    name = truck ? truck->name() : "";
    return loader && loader->mat ? loader->mat->color() : mp::Color{};
  };
  auto same = [](const mp::Color& a, const mp::Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  const char* names[] = {"Red Hauler", "Yellow Tipper", "Blue Box Van", "Green Tanker"};
  for (int truck = 0; truck < 4; ++truck) {
    for (int colour = 0; colour < 8; ++colour) {
      SCOPED_TRACE("truck " + std::to_string(truck) + ", colour " + std::to_string(colour));
      mp::Prefs::setInt("TruckID", truck);
      mp::Prefs::setInt("Loaded", 3);  // no reload of the level on its first frame
      ASSERT_TRUE(run.load("Truck Menu"));
      run.seconds(0.2);
      run.tap("Canvas/Level Select/Levels/Level 0");
      run.tap("Canvas/Car Select/Paint/Swatches/Colour " + std::to_string(colour));
      auto* picker = run.engine().findObjectOfType<game::ColorPicker>();
      ASSERT_TRUE(picker && picker->Colors.size() == 8);
      const mp::Color picked = picker->Colors[size_t(colour)];
      std::string shown;
      EXPECT_TRUE(same(paintOf(shown), picked)) << "the showroom's " << shown;
      EXPECT_EQ(shown, names[truck]);
      run.tap("Canvas/Car Select/Actions/Drive");
      ASSERT_TRUE(run.until("MainLevel"));
      run.seconds(0.1);
      std::string driven;
      const mp::Color inLevel = paintOf(driven);
      EXPECT_EQ(driven, names[truck]);
      EXPECT_TRUE(same(inLevel, picked)) << "the level's truck is " << inLevel.r << " " << inLevel.g << " " << inLevel.b
                                         << ", the swatch " << picked.r << " " << picked.g << " " << picked.b;
    }
  }
}

// The showroom's truck carries no rain (its upgrade loader hides it in a menu
// scene); the same truck driven out into the day's level brings the rain along.
TEST(TruckMenus, TheRainHidesInTheShowroomAndFallsInTheLevel) {
  mp::test::TruckRun run("Truck Menu", {{"FirstRun", 3}, {"Level0", 3}, {"Truck0", 3}, {"TruckID", 0}, {"Loaded", 3}});
  ASSERT_TRUE(run.loaded());
  auto rain = [&]() -> mp::SceneObject* {
    mp::SceneObject* truck = run.engine().findWithTag("Player");
    return truck ? truck->find("Rain") : nullptr;
  };
  run.seconds(0.2);
  run.tap("Canvas/Level Select/Levels/Level 0");
  run.seconds(0.2);
  ASSERT_NE(rain(), nullptr) << "the showroom's truck";
  EXPECT_FALSE(rain()->activeSelf());
  run.tap("Canvas/Car Select/Actions/Drive");
  ASSERT_TRUE(run.until("MainLevel"));
  run.seconds(0.5);
  ASSERT_NE(rain(), nullptr) << "the level's truck";
  EXPECT_TRUE(rain()->activeInHierarchy());
}

}  // namespace
