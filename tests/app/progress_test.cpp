// The player's progress through what a phone does to the game: the app sent
// to the background and killed, a disk that fills up while playing or is full
// at start, a second copy of the game started on the same store.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../support/process_run.h"
#include "app/prefs_saver.h"
#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/gui.h"

namespace mp {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
  const fs::path dir = fs::path(MP_BINARY_DIR) / "progress-test" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

/// The integer under `key` in a store file, read behind the game's back; -1 when absent.
int storedInt(const fs::path& file, const char* key) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* row = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &row, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(row, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(row) == SQLITE_ROW) value = sqlite3_column_int(row, 0);
    }
    sqlite3_finalize(row);
  }
  sqlite3_close(db);
  return value;
}

void exec(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

/// A store as a player leaves it: 2600 coins, closed.
void writeSavedGame(const fs::path& file) {
  auto store = PrefStore::openFile(file);
  store->setInt("coins", 2600);
}

int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A phone ends a background app without a signal. Whatever the frame before the
// focus loss changed is on the disk by then, even when that frame's own save
// failed (another program held the file for a moment).
TEST(Progress, AKillRightAfterAFocusLossKeepsWhatTheFrameBeforeChanged) {
  for (bool saveOfThatFrameFailed : {false, true}) {
    SCOPED_TRACE(saveOfThatFrameFailed ? "that frame's save failed" : "that frame saved");
    const fs::path file = scratch("focus") / "prefs.db";
    writeSavedGame(file);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto store = PrefStore::openFile(file);
      Engine engine(EngineConfig{true});
      app::PrefsSaver saver(*store);
      engine.addSystem(&saver);
      sqlite3* other = nullptr;
      sqlite3_open(file.c_str(), &other);
      if (saveOfThatFrameFailed) sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      store->setInt("coins", 3600);  // the frame before: a reward
      engine.frame(1.0 / 60.0);
      if (saveOfThatFrameFailed && !store->dirty()) _exit(3);  // the fault did not hold
      sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
      engine.notifyFocus(false);
      store->setInt("coins", 9999);  // the next frame, which the kill cuts short
      raise(SIGKILL);
    }
    ASSERT_EQ(waitFor(pid), -SIGKILL);
    EXPECT_EQ(storedInt(file, "coins"), 3600);
  }
}

TEST(Progress, TheNoticeTellsThePlayerWhileProgressCannotBeSaved) {
  const fs::path dir = scratch("notice");
  struct Case {
    const char* what;
    std::function<std::unique_ptr<PrefStore>()> open;
    const char* shown;  ///< part of the notice; nullptr: no notice
  };
  const Case cases[] = {
      {"a healthy store", [&] { return PrefStore::openFile(dir / "fine.db"); }, nullptr},
      {"a store from a newer version",
       [&] {
         exec(dir / "newer.db", "PRAGMA user_version = 9; CREATE TABLE prefs(key TEXT PRIMARY KEY, kind, value)");
         return PrefStore::openFile(dir / "newer.db");
       },
       "newer version"},
      {"a folder in place of the file", [&] { return PrefStore::openFile(dir); }, "cannot be saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    auto store = c.open();
    Engine engine(EngineConfig{true});
    app::SaveNotice notice(*store);
    engine.addSystem(&notice);
    engine.frame(1.0 / 60.0);
    testing::internal::GetCapturedStderr();
    std::string shown;
    for (const GuiLabel& label : Gui::labels()) shown += label.text + "\n";
    if (c.shown == nullptr) EXPECT_EQ(shown, "");
    else EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
  }
}

std::string game(const fs::path& prefs, const std::string& args) {
  return std::string(MP_MOTORPOOL_EXE) + " --headless --scene MainManu --prefs " + prefs.string() + " " + args;
}

/// Rewards the player earns in the bus menu, one every six seconds.
fs::path rewardReplay(const fs::path& dir, int rewards) {
  std::ofstream out(dir / "rewards.txt");
  for (int i = 1; i <= rewards; ++i) out << i * 6 << " call MainMenuManager.WatachAdForCoins\n";
  return dir / "rewards.txt";
}

/// A run under a file-size limit, which stands in for a full disk (root is bound
/// by it too). Its messages come through a pipe, which the limit does not bind.
test::ProcessRun underFileSizeLimit(int bytes, const std::string& command) {
  auto r = test::runCommand("{ /usr/bin/prlimit --fsize=" + std::to_string(bytes) + " " + command + " 2>&1; echo \"exit=$?\"; }");
  const auto at = r.out.rfind("exit=");
  r.code = at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 5));
  r.err = r.out.substr(0, at == std::string::npos ? r.out.size() : at);
  return r;
}

TEST(Progress, ADiskThatFillsDuringPlayKeepsTheLastGoodSaveAndExitsWithProgressLost) {
  if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "needs prlimit(1) to limit the file size";
  const fs::path dir = scratch("full-in-play");
  const fs::path file = dir / "prefs.db";
  writeSavedGame(file);
  // Room for the WAL's index and a few commits, not for twelve rewards.
  const auto r = underFileSizeLimit(36000, game(file, "--seconds 75 --replay " + rewardReplay(dir, 12).string()));
  EXPECT_EQ(r.code, app::kExitProgressLost) << r.err;
  EXPECT_NE(r.err.find("could not save 1 changed key(s)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("change(s) to the player's progress could not be saved"), std::string::npos) << r.err;
  const int saved = storedInt(file, "coins");
  EXPECT_GT(saved, 2600) << "rewards before the disk filled are kept";
  EXPECT_LT(saved, 2600 + 12 * 1000);
  EXPECT_EQ(saved % 1000, 600) << "whole rewards only";
}

TEST(Progress, ADiskFullAtStartShowsTheSaveAndExitsWithProgressLost) {
  if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "needs prlimit(1) to limit the file size";
  const fs::path dir = scratch("full-at-start");
  const fs::path file = dir / "prefs.db";
  writeSavedGame(file);
  const auto r = underFileSizeLimit(0, game(file, "--seconds 20 --replay " + rewardReplay(dir, 1).string()));
  EXPECT_EQ(r.code, app::kExitProgressLost) << r.err;
  EXPECT_NE(r.err.find("its values are loaded read-only"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Give reward"), std::string::npos) << "the run went on: " << r.err;
  EXPECT_FALSE(fs::exists(file.string() + "-wal"));
  EXPECT_EQ(storedInt(file, "coins"), 2600);
}

// Two copies on one store would each undo the other's purchases: the second stops.
TEST(Progress, ASecondCopyOnAStoreInUseStopsWithAMessageAndTouchesNothing) {
  const fs::path dir = scratch("second-copy");
  const fs::path file = dir / "prefs.db";
  writeSavedGame(file);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    auto store = PrefStore::openFile(file);
    store->setInt("coins", store->getInt("coins") + 500);
    if (store->flush() != FlushResult::Saved) _exit(3);
    char c = 1;
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);  // runs until the test is done with the second copy
    store->setInt("coins", store->getInt("coins") + 500);
    store.reset();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  const auto second = test::runCommand(game(file, "--seconds 5 --replay " + rewardReplay(dir, 1).string()));
  (void)!write(done[1], &c, 1);
  EXPECT_EQ(waitFor(first), 0);
  EXPECT_EQ(second.code, app::kExitStoreInUse) << second.err;
  EXPECT_NE(second.err.find("another copy of motorpool is running with the store " + file.string()), std::string::npos)
      << second.err;
  EXPECT_EQ(storedInt(file, "coins"), 3600) << "the first copy's changes, and no one else's";
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace mp
