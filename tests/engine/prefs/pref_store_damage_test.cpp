// A store file that is damaged or not ours is moved aside, byte for byte, and a
// fresh store takes its place.

#include "engine/prefs/pref_store.h"

#include "prefs_test_support.h"

#include <functional>
#include <memory>
#include <vector>

namespace mp {
namespace {

namespace fs = std::filesystem;
using test::RawDb;
using test::TempDir;

// Feeds PrefStore::openFile files it cannot use and checks both the store that comes back and what
// is left on disk. Each damage case builds one bad file in a new temporary folder, and the bytes
// read before the open are the reference for the copy moved aside. The later tests cover a path
// damaged twice, and a path that is merely unusable, where nothing may be moved. Warnings go
// through gtest's stderr capture, which has to be ended before the next one begins.
std::string garbage(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : out) {
    // Xorshift from a fixed nonzero seed gives the same bytes on every run, so a failure repeats.
    // A shorter result is a prefix of a longer one.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

/// A real store file whose table pages are overwritten, header left intact.
void writeStoreWithDamagedPages(const fs::path& file) {
  {
    // The inner block closes the database, so the bytes read afterwards are a complete file.
    RawDb raw(file);
    raw.exec(std::string(kPrefSchema));
    raw.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO prefs SELECT 'level progress key number ' || i, 'int', i FROM n");
  }
  std::string bytes = test::readFile(file);
  constexpr std::size_t kPage = 4096;
  // A fatal assertion here returns only from this helper; the calling test goes on.
  ASSERT_GT(bytes.size(), 8 * kPage);
  // With 4096-byte pages this overwrites bytes 12288 to 28671, the fourth to seventh page. The
  // first page, with the header and the schema table, survives, so the damage shows only when the
  // rows are read.
  bytes.replace(3 * kPage, 4 * kPage, garbage(4 * kPage));
  test::writeFile(file, bytes);
}

// `make` must close any database it opens, because the test reads the file's bytes as soon as it
// returns.
struct DamageCase {
  const char* what;
  std::function<void(const fs::path&)> make;
};

const DamageCase kDamageCases[] = {
    {"garbage bytes, with a stale WAL beside them",
     [](const fs::path& file) {
       test::writeFile(file, garbage(10000));
       test::writeFile(fs::path(file.string() + "-wal"), garbage(5000));
     }},
    {"a header and nothing else", [](const fs::path& file) { test::writeFile(file, "SQLite format 3"); }},
    {"a prefs table of another schema",
     [](const fs::path& file) {
       RawDb raw(file);
       raw.exec("CREATE TABLE prefs(key TEXT, value INTEGER); INSERT INTO prefs VALUES ('coins', 10)");
     }},
    {"another program's database",
     [](const fs::path& file) { RawDb(file).exec("CREATE TABLE scores(name, points); INSERT INTO scores VALUES ('a', 1)"); }},
    {"a store with damaged table pages", writeStoreWithDamagedPages},
};

/// The store files moved aside in `dir`, without their -wal and -shm companions.
std::vector<fs::path> movedAside(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // A moved WAL is named after its store plus "-wal"; counting it would make one moved store
    // look like two.
    if (name.starts_with("prefs.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
      out.push_back(entry.path());
    }
  }
  // directory_iterator promises no order.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PrefStoreDamage, ADamagedOrForeignFileIsMovedAsideUnchangedAndAFreshStoreWorks) {
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    c.make(file);
    const std::string original = test::readFile(file);
    const fs::path wal = file.string() + "-wal";
    // An empty string stands for "no WAL"; the checks below rely on that.
    const std::string originalWal = fs::exists(wal) ? test::readFile(wal) : "";

    testing::internal::CaptureStderr();
    {
      auto store = PrefStore::openFile(file);
      const std::string warnings = testing::internal::GetCapturedStderr();
      EXPECT_NE(warnings.find("damaged"), std::string::npos) << warnings;
      EXPECT_NE(warnings.find(file.string()), std::string::npos) << warnings;
      EXPECT_TRUE(store->persistent());
      EXPECT_EQ(store->size(), 0u);
      store->setInt("coins", 7);
      EXPECT_EQ(store->flush(), FlushResult::Saved);
    }

    const auto aside = movedAside(dir.path());
    // Fatal, since front() on an empty vector is undefined.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(aside.front()), original);
    // SQLite finds a WAL by the database's name plus "-wal", so the pair must be renamed alike to
    // stay together.
    const fs::path asideWal = aside.front().string() + "-wal";
    EXPECT_EQ(fs::exists(asideWal), !originalWal.empty());
    if (!originalWal.empty()) {
      EXPECT_EQ(test::readFile(asideWal), originalWal);
    }

    // The second open must be silent: the fresh store has to be recognised as a sound one.
    testing::internal::CaptureStderr();
    auto reopened = PrefStore::openFile(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reopened->getInt("coins"), 7);
    EXPECT_EQ(RawDb(file).text("SELECT sql FROM sqlite_master WHERE name = 'prefs'"), std::string(kPrefSchema));
  }
}

TEST(PrefStoreDamage, AFileDamagedTwiceKeepsBothCopies) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  for (const char* bytes : {"first damage ................................................................",
                            "second damage ..............................................................."}) {
    // In the second pass this overwrites the fresh store made by the first, which was closed at
    // the end of that pass.
    test::writeFile(file, bytes);
    testing::internal::CaptureStderr();
    auto store = PrefStore::openFile(file);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store->persistent());
  }
  const auto aside = movedAside(dir.path());
  // If the second move reused the first one's name, only one copy would remain.
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents{test::readFile(aside[0]), test::readFile(aside[1])};
  // The file names need not tell which damage came first, so the contents are sorted instead.
  std::sort(contents.begin(), contents.end());
  EXPECT_TRUE(contents[0].starts_with("first damage"));
  EXPECT_TRUE(contents[1].starts_with("second damage"));
}

TEST(PrefStoreDamage, AHealthyFileThatCannotBeUsedNowIsLeftAloneAndTheStoreRunsInMemory) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  {
    // There is no flush here: closing the store writes the 5 that the last line reads back.
    auto store = PrefStore::openFile(file);
    store->setInt("coins", 5);
  }
  const std::string original = test::readFile(file);

  struct Case {
    const char* what;
    fs::path path;
    // The returned connection keeps its lock for as long as the caller holds the pointer; null
    // means nothing needs holding.
    std::function<std::unique_ptr<RawDb>()> hold;
    PrefSaving saving;
    const char* warning;
  };
  const Case cases[] = {
      {"a folder given as the file", dir.path(), [] { return nullptr; }, PrefSaving::NotSaving, "from memory"},
      {"a file another process holds exclusively", file,
       [&] {
         // A second connection in this process plays the other process, as SQLite's locks also
         // conflict between connections.
         auto raw = std::make_unique<RawDb>(file);
         raw->exec("PRAGMA locking_mode = EXCLUSIVE");
         raw->exec("BEGIN EXCLUSIVE");
         return raw;
       },
       PrefSaving::Retrying, "progress is not saved until it can be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto holder = c.hold();
    testing::internal::CaptureStderr();
    auto store = PrefStore::openFile(c.path);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    EXPECT_FALSE(store->persistent());
    EXPECT_EQ(store->saving(), c.saving);
    store->setInt("coins", 6);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->flush(), FlushResult::Failed) << "nothing reached a file";
    store.reset();
    testing::internal::GetCapturedStderr();
    // Released only after the store is gone. Otherwise the store's last attempt on closing could
    // write the 6 and change the file.
    holder.reset();
    EXPECT_TRUE(movedAside(dir.path()).empty());
    EXPECT_TRUE(fs::is_directory(dir.path()));
  }
  EXPECT_EQ(test::readFile(file), original);
  EXPECT_EQ(PrefStore::openFile(file)->getInt("coins"), 5);
}

}  // namespace
}  // namespace mp
