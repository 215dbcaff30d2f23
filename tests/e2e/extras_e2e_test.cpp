// Stars, first-level hints and the ghost through the shipped content: the
// first drive into city parking's first bay, twice, then with its ghost
// damaged.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/process_run.h"
#include "engine/prefs/pref_store.h"

namespace {

namespace fs = std::filesystem;

// Plays one recorded drive three times in child processes over the same store, so each run starts
// from what the one before left. The first must write stars, hints seen and a ghost; the second
// must meet that ghost without mentioning it on standard error; the third must report the spoiled
// file and still win.
TEST(ExtrasE2e, AWonFirstDriveStoresStarsHintsSeenAndAGhostThatTheNextRunPlaysOrIgnoresWhenDamaged) {
  const fs::path dir = fs::temp_directory_path() / ("mp_extras_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path prefs = dir / "p.db";
  const std::string run = std::string(MP_MOTORPOOL_EXE) + " --headless --scene MainManu --prefs " + prefs.string() +
                          " --replay " + MP_E2E_DIR "/../../docs/replays/first_drive.txt --seconds 30 --until \"Game Win\"";
  // The file name is the star key read below with its dots and spaces turned into underscores, in
  // a folder named after the store.
  const fs::path ghost = dir / "p.ghosts" / "mp_stars_bus_Parking_Mode_city_normal_day_0.ghost";

  auto first = mp::test::runCommand(run);
  ASSERT_EQ(first.code, 0) << first.err;
  {
    auto store = mp::PrefStore::openFile(prefs);
    const int stars = store->getInt("mp.stars.bus.Parking Mode city.normal.day.0");
    EXPECT_GE(stars, 1);
    EXPECT_LE(stars, 3);
    EXPECT_EQ(store->getInt("mp.hints.bus.parking"), 3);
  }
  ASSERT_TRUE(fs::exists(ghost));
  EXPECT_EQ(first.err.find("ghost"), std::string::npos) << first.err;

  auto second = mp::test::runCommand(run);
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.err.find("ghost"), std::string::npos) << "the ghost matches the content: " << second.err;

  // The temporary stream closes at the end of this statement, so the third run finds the text
  // fully written.
  std::ofstream(ghost, std::ios::trunc) << "not a ghost\n";
  auto third = mp::test::runCommand(run);
  ASSERT_EQ(third.code, 0) << third.err;
  EXPECT_NE(third.err.find("line 1: expected \"motorpool ghost 1\"; the ghost is ignored"), std::string::npos) << third.err;
  EXPECT_NE(third.out.find("Game Win\n"), std::string::npos) << "the run goes on as if there were none";
  fs::remove_all(dir);
}

}  // namespace
