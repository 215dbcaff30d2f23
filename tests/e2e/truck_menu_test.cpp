// The truck game from its splash through the real menu buttons into a night
// level: what the store holds afterwards, what the log says, and what the
// level shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stb/stb_image.h>

#include "../support/process_run.h"
#include "engine/prefs/pref_store.h"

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
  // The road on both sides of the truck's box, against the dark verge far to the left.
  const double lit = (night.mean(470, 395, 530, 425) + night.mean(730, 395, 790, 425)) / 2;
  EXPECT_GT(lit, night.mean(100, 400, 260, 430) + 20) << "the headlights light the road ahead";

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

}  // namespace
