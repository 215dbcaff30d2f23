// What a phone's disk does to a running store: read-only or full at start, full
// during play, the file deleted or replaced underneath. The values stay on show,
// nothing is written half, and once the disk lets it everything is saved.
//
// Faults come from the kernel, not from mocks: a file-size limit (RLIMIT_FSIZE,
// which binds root too) stands in for a full disk, file modes for a read-only one
// (as an unprivileged user: root ignores modes). Each runs in a child process.

#include "engine/prefs/pref_store.h"

#include "prefs_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace mp {
namespace {

namespace fs = std::filesystem;
using test::RawDb;
using test::TempDir;
using Rows = std::map<std::string, test::StoredRow>;

/// A body that returns this has its warnings reported after it.
constexpr const char* kReportWarnings = "warnings:";

/// Runs `body` in a child process, after `prepare` (which may drop privileges);
/// returns what it reported ("" when every check held).
std::string inChild(const std::function<std::string()>& body, const std::function<std::string()>& prepare = {}) {
  int report[2];
  if (pipe(report) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(report[0]);
    signal(SIGXFSZ, SIG_IGN);  // as the game does: a write past the limit fails, it does not kill
    std::string result = prepare ? prepare() : std::string();
    if (result.empty()) {
      testing::internal::CaptureStderr();
      result = body();
      const std::string warnings = testing::internal::GetCapturedStderr();
      if (!result.empty()) result += "\n" + warnings;
    }
    (void)!write(report[1], result.data(), result.size());
    _exit(0);
  }
  close(report[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "child died (status " + std::to_string(status) + ")";
  return out;
}

void limitFileSize(rlim_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

/// A store as a player leaves it: 2600 coins and a bus, closed cleanly.
void writeSavedGame(const fs::path& file) {
  auto store = PrefStore::openFile(file);
  store->setInt("Coins", 2600);
  store->setInt("Bus2", 1);
}

#define CHECK(condition) \
  if (!(condition)) return std::string("line ") + std::to_string(__LINE__) + ": " #condition

std::string afterTheRetryInterval(PrefStore& store) {
  std::this_thread::sleep_for(std::chrono::milliseconds(kPrefReopenIntervalMs + 50));
  const FlushResult result = store.flush();
  CHECK(result == FlushResult::Saved);
  CHECK(store.saving() == PrefSaving::Saving);
  return {};
}

TEST(PrefStoreDisk, AFullDiskAtStartShowsTheSavedGameAndSavesOnceThereIsRoom) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  writeSavedGame(file);
  EXPECT_EQ(inChild([&]() -> std::string {
              limitFileSize(0);  // not one byte more may be written anywhere
              auto store = PrefStore::openFile(file);
              CHECK(store->saving() == PrefSaving::Retrying);
              CHECK(store->getInt("Coins") == 2600);
              CHECK(store->getInt("Bus2") == 1);
              store->setInt("Coins", 2500);  // a purchase while the disk is full
              store->setInt("Bus3", 1);
              CHECK(store->flush() == FlushResult::Failed);
              CHECK(store->getInt("Coins") == 2500);
              limitFileSize(RLIM_INFINITY);
              return afterTheRetryInterval(*store);
            }),
            "");
  EXPECT_EQ(RawDb(file).rows(), (Rows{{"Coins", test::intRow(2500)}, {"Bus2", test::intRow(1)}, {"Bus3", test::intRow(1)}}));
}

TEST(PrefStoreDisk, AReadOnlyStoreAtStartShowsTheSavedGameAndSavesOnceWritable) {
  for (bool deletedMeanwhile : {false, true}) {
    SCOPED_TRACE(deletedMeanwhile ? "the file deleted while it was read-only" : "the same file made writable");
    TempDir dir;
    const fs::path folder = dir / "data";
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.db";
    writeSavedGame(file);
    const bool root = geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (root) {
      ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
      ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    }
    const std::string original = test::readFile(file);
    EXPECT_EQ(inChild(
                  [&]() -> std::string {
                    CHECK(chmod(file.c_str(), 0444) == 0 && chmod(folder.c_str(), 0555) == 0);
                    auto store = PrefStore::openFile(file);
                    CHECK(store->saving() == PrefSaving::Retrying);
                    CHECK(store->getInt("Coins") == 2600);
                    store->setInt("Coins", 2500);
                    CHECK(store->flush() == FlushResult::Failed);
                    CHECK(test::readFile(file) == original);
                    CHECK(std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 1);
                    CHECK(chmod(folder.c_str(), 0755) == 0 && chmod(file.c_str(), 0644) == 0);
                    if (deletedMeanwhile) CHECK(fs::remove(file));
                    return afterTheRetryInterval(*store);
                  },
                  [&]() -> std::string {
                    if (root) CHECK(setgid(kNobody) == 0 && setuid(kNobody) == 0);
                    return {};
                  }),
              "");
    EXPECT_EQ(RawDb(file).rows(), (Rows{{"Coins", test::intRow(2500)}, {"Bus2", test::intRow(1)}}));
  }
}

TEST(PrefStoreDisk, AFullDiskDuringPlayKeepsEveryChangeRetriesAndSavesOnceThereIsRoom) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  writeSavedGame(file);
  for (bool roomComes : {true, false}) {
    SCOPED_TRACE(roomComes ? "the disk has room again" : "the disk stays full until the game quits");
    const int run = roomComes ? 1 : 2;
    const std::string report = inChild([&]() -> std::string {
      auto store = PrefStore::openFile(file);
      store->setInt("Level1", run);
      CHECK(store->flush() == FlushResult::Saved);
      std::error_code ec;
      limitFileSize(std::max(fs::file_size(file), fs::file_size(file.string() + "-wal", ec)));
      store->setInt("Coins", 2600 - 100 * run);  // a purchase
      store->setInt("Bus" + std::to_string(2 + run), 1);
      for (int frame = 0; frame < 5; ++frame) CHECK(store->flush() == FlushResult::Failed);
      CHECK(store->saving() == PrefSaving::Retrying);
      CHECK(store->getInt("Coins") == 2600 - 100 * run);
      CHECK(store->unsavedChanges() == 2);
      if (!roomComes) {
        store.reset();  // the game quits: one more attempt, then the loss is told
        return kReportWarnings;
      }
      limitFileSize(RLIM_INFINITY);
      CHECK(store->flush() == FlushResult::Saved);
      CHECK(store->saving() == PrefSaving::Saving);
      return {};
    });
    if (roomComes) {
      EXPECT_EQ(report, "");
    } else {
      EXPECT_TRUE(report.starts_with(kReportWarnings)) << report;
      EXPECT_NE(report.find("2 unsaved change(s) that could not be written; they are lost"), std::string::npos) << report;
    }
    RawDb raw(file);
    EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
    const Rows saved{{"Coins", test::intRow(2500)}, {"Bus2", test::intRow(1)}, {"Bus3", test::intRow(1)},
                     {"Level1", test::intRow(run)}};
    EXPECT_EQ(raw.rows(), saved)
        << "a failed save leaves the file as the last good one";
  }
}

TEST(PrefStoreDisk, AStoreDeletedOrReplacedWhileRunningIsWrittenAgainWhole) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> act;
    bool keptAside;
  };
  const Case cases[] = {
      {"the file and its side files deleted",
       [](const fs::path& f) {
         for (const char* s : {"", "-wal", "-shm"}) fs::remove(f.string() + s);
       },
       false},
      {"only the file deleted", [](const fs::path& f) { fs::remove(f); }, false},
      {"another file put in its place",
       [](const fs::path& f) {
         fs::remove(f);
         test::writeFile(f, "a backup tool's copy");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    auto store = PrefStore::openFile(file);
    store->setInt("Coins", 2600);
    store->setFloat("Volume", 0.5f);
    ASSERT_EQ(store->flush(), FlushResult::Saved);
    c.act(file);
    store->setInt("Bus2", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->flush(), FlushResult::Saved);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("deleted or replaced"), std::string::npos) << warnings;
    EXPECT_EQ(RawDb(file).rows(),
              (Rows{{"Coins", test::intRow(2600)}, {"Volume", test::floatRow(0.5)}, {"Bus2", test::intRow(1)}}));
    store->setInt("Bus3", 1);  // and the new file is the one saved to from now on
    EXPECT_EQ(store->flush(), FlushResult::Saved);
    store.reset();
    EXPECT_EQ(RawDb(file).rows().size(), 4u);
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().starts_with("prefs.db.replaced-")) {
        ++aside;
        EXPECT_TRUE(test::readFile(entry.path()) == "a backup tool's copy") << entry.path();
      }
    }
    EXPECT_EQ(aside, c.keptAside ? 1 : 0);
  }
}

}  // namespace
}  // namespace mp
