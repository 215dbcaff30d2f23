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

TEST(PrefStoreGiven, AFileThatIsNotOurStoreIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    // A part of the refusal text that tells this case from the others.
    const char* reason;
  };
  // The three files fail at different depths: one is no database, one has no prefs table, and one
  // has a prefs table with the wrong columns.
  const Case cases[] = {
      {"a text file", [](const fs::path& f) { test::writeFile(f, "my thesis, chapter one ...................................."); },
       "is not a preference store of this game"},
      {"another program's database",
       [](const fs::path& f) { RawDb(f).exec("CREATE TABLE scores(name, points); INSERT INTO scores VALUES ('a', 1)"); },
       "a database of something else"},
      {"a prefs table with other columns",
       [](const fs::path& f) { RawDb(f).exec("CREATE TABLE prefs(key TEXT, value INTEGER); INSERT INTO prefs VALUES ('c', 1)"); },
       "another schema"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir / "thesis.db";
    c.make(file);
    const std::string original = test::readFile(file);
    // Filled in by openGiven when it returns null; the tests also print it when an opening fails
    // unexpectedly.
    std::string refusal;
    // Captured and dropped: the reason is expected in the refusal string, not on stderr.
    testing::internal::CaptureStderr();
    auto store = PrefStore::openGiven(file, refusal);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store, nullptr);
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(file.string()), std::string::npos) << refusal;
    EXPECT_EQ(test::readFile(file), original);
    // One entry means the folder holds the given file alone, with no copy moved aside and no -wal,
    // -shm or journal file left from looking into it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "nothing moved or added";
  }
  TempDir dir;
  std::string refusal;
  // A folder has no bytes to compare, so it is tested apart from the table above.
  EXPECT_EQ(PrefStore::openGiven(dir.path(), refusal), nullptr);
  EXPECT_NE(refusal.find("is a folder"), std::string::npos) << refusal;
}

TEST(PrefStoreGiven, AGivenPathThatIsNewOrOursOpensAsUsual) {
  TempDir dir;
  std::string refusal;
  {
    auto store = PrefStore::openGiven(dir / "new.db", refusal);
    ASSERT_NE(store, nullptr) << refusal;
    EXPECT_TRUE(store->persistent());
    // Saved by the close at the end of the block, before the same path is opened again.
    store->setInt("coins", 3);
  }
  auto again = PrefStore::openGiven(dir / "new.db", refusal);
  ASSERT_NE(again, nullptr) << refusal;
  EXPECT_EQ(again->getInt("coins"), 3);
}

TEST(PrefStoreGiven, ATableMissingAConstraintKeepsItsValidRows) {
  // Both ways of opening must convert such a table; the given path must not refuse it as someone
  // else's file.
  for (bool given : {false, true}) {
    SCOPED_TRACE(given ? "given with --prefs" : "at the default path");
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    // Four rows, two of them valid. The third has a kind that is neither int nor float, and the
    // last has a NULL key, which SQLite accepts in a TEXT PRIMARY KEY unless NOT NULL is declared.
    // The temporary connection ends with this statement, before the store opens the file.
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
    // Only coins and volume came across; the odd kind and the NULL key were left behind.
    EXPECT_EQ(store->size(), 2u);
    EXPECT_NE(warnings.find("another form"), std::string::npos) << warnings;
    // A write after the conversion shows that the rebuilt table takes new values, not just the
    // copied ones.
    store->setInt("coins", 41);
    EXPECT_EQ(store->flush(), FlushResult::Saved);
    // The store lets go of the file before a raw connection inspects it.
    store.reset();
    RawDb raw(file);
    EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'prefs'"), std::string(kPrefSchema));
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'coins'"), "41");
    // The old table stays under a new name, so the two rows that were not taken over can still be
    // found.
    EXPECT_EQ(raw.text("SELECT count(*) FROM sqlite_master WHERE name LIKE 'prefs_before_%'"), "1")
        << "the old rows are kept in the file";
    testing::internal::CaptureStderr();
    // The conversion happens once: the table now has the expected schema, so this opening finds 41
    // and prints nothing.
    EXPECT_EQ(PrefStore::openFile(file)->getInt("coins"), 41);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a rebuilt store opens quietly";
  }
}

}  // namespace
}  // namespace mp
