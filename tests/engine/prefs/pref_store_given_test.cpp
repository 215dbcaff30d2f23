// A store path given by hand (--prefs) may be a slip onto someone's file: such
// a file is refused and left byte for byte as it was. A store of ours whose
// table differs only in its constraints keeps its rows.

#include "engine/prefs/pref_store.h"

#include "prefs_test_support.h"

#include <functional>

namespace mp {
namespace {

namespace fs = std::filesystem;
using test::RawDb;
using test::TempDir;

// Checks how PrefStore treats files that are readable but not in the expected form, through
// openGiven for a path chosen by hand and openFile for the default one. RawDb writes each file
// with plain SQL and is closed before the store opens it, so the original bytes can be compared
// later. The outcomes range from refusal, through a read-only view of a newer store, to rows
// carried over into a proper table. Several tests run the same file through both entry points, and
// where a file must stay untouched the folder is also counted for side files.
TEST(PrefStoreGiven, AFileThatIsNotOurStoreIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    // Only a part of the refusal text, so the rest of the wording may change freely.
    const char* reason;
  };
  const Case cases[] = {
      {"a text file", [](const fs::path& f) { test::writeFile(f, "my thesis, chapter one ...................................."); },
       "is not a preference store of this game"},
      {"another program's database",
       [](const fs::path& f) { RawDb(f).exec("CREATE TABLE scores(name, points); INSERT INTO scores VALUES ('a', 1)"); },
       "a database of something else"},
      {"a prefs table with other columns",
       [](const fs::path& f) { RawDb(f).exec("CREATE TABLE prefs(key TEXT, value INTEGER); INSERT INTO prefs VALUES ('c', 1)"); },
       "another schema"},
      // Reading a WAL-mode file makes -wal and -shm files; none may stay.
      {"another program's database in WAL mode",
       [](const fs::path& f) { RawDb(f).exec("PRAGMA journal_mode=WAL; CREATE TABLE scores(name, points); INSERT INTO scores VALUES ('a', 1)"); },
       "a database of something else"},
      {"a store whose trigger wipes the rows on the next save",
       [](const fs::path& f) {
         // The row goes in before the trigger exists; the other way round, the trigger would empty
         // the table while the file is being built.
         RawDb(f).exec(std::string(kPrefSchema) + "; INSERT INTO prefs VALUES ('Coins', 'int', 2600);"
                       "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END; PRAGMA journal_mode=WAL");
       },
       "holds a trigger \"wipe\""},
      {"a store with a view",
       [](const fs::path& f) { RawDb(f).exec(std::string(kPrefSchema) + "; CREATE VIEW every AS SELECT * FROM prefs"); },
       "holds a view \"every\""},
      {"a store with an index of its own",
       [](const fs::path& f) { RawDb(f).exec(std::string(kPrefSchema) + "; CREATE INDEX byValue ON prefs(abs(value))"); },
       "holds a index \"byValue\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir / "thesis.db";
    c.make(file);
    // Read after `make` has closed its connection. For the WAL cases that close also folds the log
    // into the main file and removes the side files, so one file is the whole starting state.
    const std::string original = test::readFile(file);
    std::string refusal;
    testing::internal::CaptureStderr();
    auto store = PrefStore::openGiven(file, refusal);
    testing::internal::GetCapturedStderr();
    // A refusal is a null store plus a reason in `refusal`, unlike openFile, which hands back a
    // store running in memory when it is given a folder.
    EXPECT_EQ(store, nullptr);
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(file.string()), std::string::npos) << refusal;
    EXPECT_EQ(test::readFile(file), original);
    // Counts every entry in the folder, so a leftover -wal or -shm file fails here as well as a
    // moved copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "nothing moved or added";
  }
  // The folder case stands apart from the table because it needs no file to be made.
  TempDir dir;
  std::string refusal;
  EXPECT_EQ(PrefStore::openGiven(dir.path(), refusal), nullptr);
  EXPECT_NE(refusal.find("is a folder"), std::string::npos) << refusal;
}

// A newer game may add columns or raise the schema version: its store is not
// damage. It is shown read-only and left byte for byte as it was.
TEST(PrefStoreGiven, AStoreFromANewerVersionIsShownReadOnlyAndLeftAsItIs) {
  struct Case {
    const char* what;
    const char* sql;
  };
  // Each case carries one sign of a newer store. The first has a fourth column and leaves
  // user_version at its default of 0; the second keeps the three columns key, kind and value but
  // sets user_version to 3.
  const Case cases[] = {
      {"an extra column",
       "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK(kind IN ('int','float')), "
       "value NOT NULL, synced INTEGER); INSERT INTO prefs VALUES ('Coins', 'int', 2600, 1); PRAGMA journal_mode=WAL"},
      {"a higher user_version",
       "PRAGMA user_version = 3; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL); "
       "INSERT INTO prefs VALUES ('Coins', 'int', 2600)"},
  };
  for (const Case& c : cases) {
    // Both entry points must agree here: a newer store is neither refused nor moved aside.
    for (bool given : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (given ? ", given with --prefs" : ", at the default path"));
      TempDir dir;
      const fs::path file = dir / "prefs.db";
      RawDb(file).exec(c.sql);
      const std::string original = test::readFile(file);
      std::string refusal;
      testing::internal::CaptureStderr();
      {
        // Only openGiven fills `refusal`; on the openFile path it stays empty.
        auto store = given ? PrefStore::openGiven(file, refusal) : PrefStore::openFile(file);
        ASSERT_NE(store, nullptr) << refusal;
        EXPECT_EQ(store->saving(), PrefSaving::NewerVersion);
        EXPECT_EQ(store->getInt("Coins"), 2600) << "the values this version understands are shown";
        // The change is accepted in memory, but the flush must fail and the file must keep 2600.
        store->setInt("Coins", 2700);
        EXPECT_EQ(store->flush(), FlushResult::Failed);
      }
      // Collected after the store has closed, so warnings from opening, flushing and closing are
      // all in the text.
      const std::string warnings = testing::internal::GetCapturedStderr();
      EXPECT_NE(warnings.find("from a newer version of the game"), std::string::npos) << warnings;
      EXPECT_NE(warnings.find("lost"), std::string::npos) << warnings;
      EXPECT_EQ(test::readFile(file), original);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "nothing moved or added";
    }
  }
}

// At the default path a store carrying code is the player's progress all the
// same: its rows go to a fresh store, the file is moved aside as it was.
TEST(PrefStoreGiven, ADefaultStoreCarryingATriggerKeepsItsRowsAndLosesTheTrigger) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  RawDb(file).exec(std::string(kPrefSchema) +
                   "; INSERT INTO prefs VALUES ('Coins', 'int', 2600), ('Volume', 'float', 0.5);"
                   "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END");
  const std::string original = test::readFile(file);
  testing::internal::CaptureStderr();
  auto store = PrefStore::openFile(file);
  const std::string warnings = testing::internal::GetCapturedStderr();
  // The warning has to name the trigger, not just report damage.
  EXPECT_NE(warnings.find("trigger \"wipe\""), std::string::npos) << warnings;
  EXPECT_EQ(store->saving(), PrefSaving::Saving);
  store->setInt("Level1", 1);  // an insert: the trigger would wipe everything here
  ASSERT_EQ(store->flush(), FlushResult::Saved);
  // Closes the store first, so that its final writes are done before the file is inspected.
  store.reset();
  RawDb raw(file);
  // Compares the whole table, so a lost row and an unexpected extra one both fail.
  EXPECT_EQ(raw.rows(), (std::map<std::string, test::StoredRow>{
                            {"Coins", test::intRow(2600)}, {"Volume", test::floatRow(0.5)}, {"Level1", test::intRow(1)}}));
  EXPECT_EQ(raw.text("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "0");
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    // Skips the side files of the moved store, so that one moved store counts once.
    if (entry.path().filename().string().starts_with("prefs.db.damaged-") && !entry.path().string().ends_with("-wal") &&
        !entry.path().string().ends_with("-shm")) {
      ++aside;
      EXPECT_EQ(test::readFile(entry.path()), original);
    }
  }
  EXPECT_EQ(aside, 1);
}

// Covers the two ordinary paths of openGiven: a missing file is created rather than refused, and a
// store made that way is accepted on the next open.
TEST(PrefStoreGiven, AGivenPathThatIsNewOrOursOpensAsUsual) {
  TempDir dir;
  std::string refusal;
  {
    auto store = PrefStore::openGiven(dir / "new.db", refusal);
    ASSERT_NE(store, nullptr) << refusal;
    EXPECT_TRUE(store->persistent());
    // Not flushed on purpose of the check below: the value must reach the file when the store
    // closes.
    store->setInt("coins", 3);
  }
  auto again = PrefStore::openGiven(dir / "new.db", refusal);
  ASSERT_NE(again, nullptr) << refusal;
  EXPECT_EQ(again->getInt("coins"), 3);
}

TEST(PrefStoreGiven, ATableMissingAConstraintKeepsItsValidRows) {
  for (bool given : {false, true}) {
    SCOPED_TRACE(given ? "given with --prefs" : "at the default path");
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    // Two of the four rows are valid. 'odd' has a kind that is neither int nor float, and the last
    // row has a NULL key, which SQLite allows in a primary key that is not an INTEGER one unless
    // NOT NULL is stated.
    RawDb(file).exec(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value);"
        "INSERT INTO prefs VALUES ('coins', 'int', 40), ('volume', 'float', 0.5), ('odd', 'text', 'x'), (NULL, 'int', 1)");
    std::string refusal;
    testing::internal::CaptureStderr();
    auto store = given ? PrefStore::openGiven(file, refusal) : PrefStore::openFile(file);
    const std::string warnings = testing::internal::GetCapturedStderr();
    ASSERT_NE(store, nullptr) << refusal;
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->getInt("coins"), 40);
    EXPECT_FLOAT_EQ(store->getFloat("volume"), 0.5f);
    // Four rows less the two invalid ones.
    EXPECT_EQ(store->size(), 2u);
    EXPECT_NE(warnings.find("another form"), std::string::npos) << warnings;
    store->setInt("coins", 41);
    EXPECT_EQ(store->flush(), FlushResult::Saved);
    store.reset();
    RawDb raw(file);
    // The table must have been rebuilt with the exact schema text, not merely read in its old
    // form.
    EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'prefs'"), std::string(kPrefSchema));
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'coins'"), "41");
    // The old table stays under a new name that begins with prefs_before_. The automatic index of
    // its primary key begins with sqlite_autoindex_, so the pattern does not count it.
    EXPECT_EQ(raw.text("SELECT count(*) FROM sqlite_master WHERE name LIKE 'prefs_before_%'"), "1")
        << "the old rows are kept in the file";
    testing::internal::CaptureStderr();
    // The temporary store closes at the end of this statement, so the silence checked next covers
    // closing too. It also shows that the kept old table does not make the file look foreign.
    EXPECT_EQ(PrefStore::openFile(file)->getInt("coins"), 41);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a rebuilt store opens quietly";
  }
}

}  // namespace
}  // namespace mp
