// The truck level through the real executable and content: the demo driver
// finishes every level, best times land under each level's keys, and the
// screenshots by day and at night show what a player expects.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include <stb/stb_image.h>

#include "../support/process_run.h"
#include "engine/prefs/pref_store.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("mp_truck_e2e_" + std::to_string(getpid()) + "_" + name);
}

/// A preference file seeded with integer keys.
fs::path prefsWith(const std::string& name, std::initializer_list<std::pair<const char*, int>> ints) {
  fs::path p = scratch(name);
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
  auto store = mp::PrefStore::openFile(p);
  for (auto& [k, v] : ints) store->setInt(k, v);
  (void)store->flush();
  return p;
}

void removePrefs(const fs::path& p) {
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
}

mp::test::ProcessRun motorpool(const fs::path& prefs, const std::string& args) {
  return mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --prefs " + prefs.string() + " " + args);
}

TEST(TruckLevel, TheDemoDriverFinishesEveryLevelAndStoresItsBestTime) {
  fs::path prefs = prefsWith("demo.db", {{"Coins", 500}});
  auto r = motorpool(prefs, "--headless --demo --scene MainLevel --seconds 200");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "") << "the level writes no log lines of its own";
  auto store = mp::PrefStore::openFile(prefs);
  for (int n = 0; n < 5; ++n) {
    std::string level = std::to_string(n);
    EXPECT_EQ(store->getInt("First" + level), 3) << "level " << n << " was finished";
    float seconds = store->getFloat("Minutes" + level) * 60 + store->getFloat("Seconds" + level);
    EXPECT_GT(seconds, 10) << "level " << n << ": a drive, not a teleport";
    EXPECT_LT(seconds, 60) << "level " << n << ": finished inside the fuel of a run";
  }
  EXPECT_GE(store->getInt("Coins"), 500 + 5 * 4300) << "every finish paid its award";
  store.reset();
  removePrefs(prefs);
}

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  /// Mean brightness (0..255) of a box, x and y from the top left.
  double mean(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) {
        const unsigned char* p = &rgb[size_t((y * w + x) * 3)];
        sum += (p[0] + p[1] + p[2]) / 3.0;
      }
    return n ? sum / n : 0;
  }
  int blue(int x, int y) const { return rgb[size_t((y * w + x) * 3 + 2)]; }
  int red(int x, int y) const { return rgb[size_t((y * w + x) * 3)]; }
};

Shot load(const fs::path& p) {
  Shot s;
  int n = 0;
  unsigned char* data = stbi_load(p.c_str(), &s.w, &s.h, &n, 3);
  if (data) {
    s.rgb.assign(data, data + size_t(s.w * s.h * 3));
    stbi_image_free(data);
  }
  return s;
}

TEST(TruckLevel, ByDayTheSkyIsBlueAndAtNightTheHeadlightsLightTheRoadAhead) {
  fs::path dayPrefs = prefsWith("day.db", {{"Loaded", 3}});
  fs::path day = scratch("day.png");
  ASSERT_EQ(motorpool(dayPrefs, "--headless --scene MainLevel --seconds 2 --screenshot 1.5:" + day.string()).code, 0);
  Shot d = load(day);
  ASSERT_EQ(d.w, 1280);
  EXPECT_GT(d.blue(640, 150), d.red(640, 150)) << "a day sky";
  EXPECT_GT(d.mean(560, 20, 720, 70), 30) << "the clock box is there";

  fs::path nightPrefs = prefsWith("night.db", {{"Loaded", 3}, {"NightMode", 3}});
  fs::path night = scratch("night.png");
  ASSERT_EQ(motorpool(nightPrefs, "--headless --scene MainLevelNight --seconds 2 --screenshot 1.5:" + night.string()).code, 0);
  Shot n = load(night);
  ASSERT_EQ(n.w, 1280);
  EXPECT_LT(n.mean(0, 120, 1280, 200), 40) << "a night sky";
  double lit = n.mean(720, 390, 800, 425), dark = n.mean(20, 640, 160, 700);  // beside the cab; the grass behind
  EXPECT_GT(lit, dark + 20) << "the road ahead of the truck is lit";

  fs::path unlitPrefs = prefsWith("unlit.db", {{"Loaded", 3}, {"NightMode", 0}});
  fs::path unlit = scratch("unlit.png");
  ASSERT_EQ(motorpool(unlitPrefs, "--headless --scene MainLevelNight --seconds 2 --screenshot 1.5:" + unlit.string()).code, 0);
  EXPECT_LT(load(unlit).mean(720, 390, 800, 425), lit - 20) << "the headlights follow \"NightMode\"";
  for (auto& p : {day, night, unlit}) fs::remove(p);
  for (auto& p : {dayPrefs, nightPrefs, unlitPrefs}) removePrefs(p);
}

/// The shipped content with "MainLevel" switched to its touch layout, as on a
/// phone: every entry links to the shipped one but the scene, whose input
/// switches to mobile by itself.
fs::path touchContent() {
  fs::path root = scratch("touch_content");
  fs::remove_all(root);
  fs::create_directories(root / "scenes");
  const fs::path shipped(MP_CONTENT_DIR);
  for (const auto& e : fs::directory_iterator(shipped))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), root / e.path().filename());
  for (const auto& e : fs::directory_iterator(shipped / "scenes"))
    if (e.path().filename() != "MainLevel.json") fs::create_symlink(e.path(), root / "scenes" / e.path().filename());
  std::ifstream in(shipped / "scenes" / "MainLevel.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  int switched = 0;
  std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& o) {
    if (o.contains("components"))
      for (auto& c : o["components"])
        if (c.value("type", "") == "InputSystem") c["autoSwitch"] = true, ++switched;
    if (o.contains("children"))
      for (auto& child : o["children"]) walk(child);
  };
  for (auto& o : scene["objects"]) walk(o);
  EXPECT_EQ(switched, 1) << "the level has one InputSystem";
  std::ofstream(root / "scenes" / "MainLevel.json") << scene.dump();
  return root;
}

TEST(TruckLevel, TheTouchLayoutShowsArrowsAWheelOrNeitherByTheControlScheme) {
  // Level 1, the kit truck that InputSystem drives; the screenshots by keyboard and by each scheme.
  auto shoot = [](const std::string& name, const std::string& content, int scheme) {
    fs::path prefs = prefsWith(name + ".db", {{"Loaded", 3}, {"LevelID", 1}, {"TruckID", 1}, {"Controll", scheme}});
    fs::path png = scratch(name + ".png");
    auto r = motorpool(prefs, content + "--headless --scene MainLevel --seconds 2 --screenshot 1.5:" + png.string());
    EXPECT_EQ(r.code, 0) << r.err;
    Shot s = load(png);
    fs::remove(png);
    removePrefs(prefs);
    return s;
  };
  fs::path content = touchContent();
  std::string touch = "--content " + content.string() + " ";
  Shot keyboard = shoot("keys", "", 0), arrows = shoot("arrows", touch, 0), wheel = shoot("wheel", touch, 1),
       tilt = shoot("tilt", touch, 2);
  fs::remove_all(content);
  for (const Shot* s : {&keyboard, &arrows, &wheel, &tilt}) ASSERT_EQ(s->w, 1280);
  auto rightArrow = [](const Shot& s) { return s.mean(190, 560, 300, 670); };
  auto wheelTop = [](const Shot& s) { return s.mean(70, 465, 140, 540); };
  auto go = [](const Shot& s) { return s.mean(1130, 520, 1240, 670); };
  EXPECT_GT(rightArrow(arrows), rightArrow(tilt) + 20) << "scheme 0 shows the arrow buttons";
  EXPECT_LT(wheelTop(wheel), wheelTop(arrows) - 20) << "scheme 1 shows the steering wheel";
  EXPECT_LT(wheelTop(wheel), wheelTop(tilt) - 20);
  EXPECT_NEAR(rightArrow(tilt), rightArrow(keyboard), 3) << "scheme 2 steers by tilt: no arrows";
  EXPECT_NEAR(wheelTop(tilt), wheelTop(keyboard), 3) << "and no wheel";
  for (const Shot* s : {&arrows, &wheel, &tilt}) EXPECT_GT(go(*s), go(keyboard) + 20) << "the pedals show with every scheme";
}

}  // namespace
