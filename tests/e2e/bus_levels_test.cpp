// The bus level scenes through the real executable: a recorded drive wins
// parking level 0, and the same replay gives the same log and the same coins.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../support/process_run.h"
#include "engine/prefs/pref_store.h"

namespace {

namespace fs = std::filesystem;

const std::string kReplay = std::string(MP_E2E_DIR) + "/replays/parking_level0.txt";

struct BusRun {
  mp::test::ProcessRun result;
  int coins = 0;
};

BusRun motorpool(const std::string& args, const std::string& tag) {
  fs::path prefs = fs::temp_directory_path() / ("mp_bus_e2e_" + std::to_string(getpid()) + "_" + tag + ".db");
  BusRun r;
  r.result = mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --prefs " + prefs.string() + " " + args);
  {
    auto store = mp::PrefStore::openFile(prefs);
    r.coins = store->getInt("coins", 0);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
  return r;
}

TEST(BusLevels, AReplayDrivesParkingLevelZeroIntoItsBay) {
  BusRun r = motorpool("--headless --scene \"Parking Mode city\" --until \"Game Win\" --seconds 30 --replay " + kReplay, "win");
  EXPECT_EQ(r.result.code, 0) << r.result.err;
  EXPECT_EQ(r.result.out, "Game Win\n");
}

TEST(BusLevels, TheSameReplayGivesTheSameLogAndTheSameCoins) {
  const std::string args = "--headless --scene \"Parking Mode city\" --seconds 16 --replay " + kReplay;
  BusRun a = motorpool(args, "a"), b = motorpool(args, "b");
  EXPECT_EQ(a.result.code, 0) << a.result.err;
  EXPECT_EQ(a.result.out, b.result.out);
  EXPECT_EQ(a.coins, b.coins);
  // A win (200 to 300) and the coins on the way (20 to 30 each).
  EXPECT_GE(a.coins, 200);
  EXPECT_NE(a.result.out.find("Game Win"), std::string::npos);
  EXPECT_EQ(a.result.out.find("Fail"), std::string::npos) << "parked without touching a cone";
}

}  // namespace
