// Reads, writes, kinds, clearing and persistence of the preference store.

#include "engine/prefs/pref_store.h"

#include "prefs_test_support.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace mp {
namespace {

using test::RawDb;
using test::TempDir;

// These tests drive PrefStore through scratch database files and in memory, checking what can be
// read back, when a change counts as pending, and what reaches the disk. A table pairs sequences
// of writes with the results both typed getters must give, and one helper checks them on the live
// store and again on a reopened one. Many tests put the first store in its own scope or in a
// temporary, because closing it writes pending changes and makes the next open read from the file,
// not from memory. Where the stored form matters, a separate SQLite connection reads or alters the
// rows directly.
constexpr std::int32_t kIntFallback = -77;
constexpr float kFloatFallback = -7.25f;

// A row fills at most one of the two optionals, since a key holds one kind at a time. With both
// empty the key must be absent, which is how the expected hasKey result is derived.
struct KindCase {
  const char* what;
  std::function<void(PrefStore&)> write;
  std::optional<std::int32_t> intValue;  ///< what getInt returns; nullopt = its fallback
  std::optional<float> floatValue;       ///< what getFloat returns; nullopt = its fallback
};

// The negative zero row writes 0.0f first because the two zeros compare equal with ==. A store
// that skipped the second write as unchanged would still read back the bits of +0.0. The
// replacement rows show that the latest write decides the kind, leaving no value of the old kind
// readable.
const KindCase kKindCases[] = {
    // what, the writes, what getInt reads, what getFloat reads
    {"absent key", [](PrefStore&) {}, std::nullopt, std::nullopt},
    {"int", [](PrefStore& s) { s.setInt("k", 42); }, 42, std::nullopt},
    {"float", [](PrefStore& s) { s.setFloat("k", 0.1f); }, std::nullopt, 0.1f},
    {"int replaced by float", [](PrefStore& s) { s.setInt("k", 3); s.setFloat("k", 430.0f); }, std::nullopt, 430.0f},
    {"float replaced by int", [](PrefStore& s) { s.setFloat("k", 1.5f); s.setInt("k", 3); }, 3, std::nullopt},
    {"int overwritten", [](PrefStore& s) { s.setInt("k", 1); s.setInt("k", -2); }, -2, std::nullopt},
    {"int minimum", [](PrefStore& s) { s.setInt("k", INT32_MIN); }, INT32_MIN, std::nullopt},
    {"int maximum", [](PrefStore& s) { s.setInt("k", INT32_MAX); }, INT32_MAX, std::nullopt},
    {"int zero", [](PrefStore& s) { s.setInt("k", 0); }, 0, std::nullopt},
    {"float maximum", [](PrefStore& s) { s.setFloat("k", FLT_MAX); }, std::nullopt, FLT_MAX},
    {"float smallest subnormal", [](PrefStore& s) { s.setFloat("k", std::numeric_limits<float>::denorm_min()); },
     std::nullopt, std::numeric_limits<float>::denorm_min()},
    {"float negative zero", [](PrefStore& s) { s.setFloat("k", 0.0f); s.setFloat("k", -0.0f); }, std::nullopt, -0.0f},
    {"float infinity", [](PrefStore& s) { s.setFloat("k", -INFINITY); }, std::nullopt, -INFINITY},
};

/// Checks one case through every read of the store, bit for bit on floats.
void expectReads(const PrefStore& store, const KindCase& c) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(store.hasKey("k"), c.intValue.has_value() || c.floatValue.has_value());
  // The fallback tells a stored zero from a missing key: for "int zero" this read gives 0, for
  // "absent key" it gives -77, while the one-argument read below gives 0 in both cases.
  EXPECT_EQ(store.getInt("k", kIntFallback), c.intValue.value_or(kIntFallback));
  EXPECT_EQ(store.getInt("k"), c.intValue.value_or(0));
  // Comparing bit patterns keeps -0.0f (0x80000000) apart from 0.0f (0x00000000), which a plain
  // float comparison would accept as equal.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat("k", kFloatFallback)),
            std::bit_cast<std::uint32_t>(c.floatValue.value_or(kFloatFallback)));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat("k")),
            std::bit_cast<std::uint32_t>(c.floatValue.value_or(0.0f)));
}

TEST(PrefStore, EachKindReadsBackAndTheOtherKindReadsTheDefaultBeforeAndAfterReopening) {
  for (const KindCase& c : kKindCases) {
    // A new folder per case keeps the key "k" of one case out of the next.
    TempDir dir;
    {
      auto store = PrefStore::openFile(dir / "prefs.db");
      c.write(*store);
      expectReads(*store, c);
      // The absent key case writes nothing, so its flush has nothing to save and cannot be
      // expected to return Saved. Ruling out Failed fits every row.
      ASSERT_NE(store->flush(), FlushResult::Failed);
    }
    // The first store has been destroyed at the end of its scope, so these values can only come
    // from the file.
    auto reopened = PrefStore::openFile(dir / "prefs.db");
    expectReads(*reopened, c);
  }
}

TEST(PrefStore, KeysAreCaseSensitive) {
  TempDir dir;
  {
    auto store = PrefStore::openFile(dir / "prefs.db");
    store->setInt("coins", 250);
    store->setInt("Coins", 14000);
    EXPECT_EQ(store->getInt("coins"), 250);
    EXPECT_EQ(store->getInt("Coins"), 14000);
    EXPECT_FALSE(store->hasKey("COINS"));
  }
  auto store = PrefStore::openFile(dir / "prefs.db");
  EXPECT_EQ(store->getInt("coins"), 250);
  EXPECT_EQ(store->getInt("Coins"), 14000);
  // Two entries after reopening show that the keys stayed separate rows and that the failed lookup
  // of "COINS" added none.
  EXPECT_EQ(store->size(), 2u);
}

TEST(PrefStore, KeysMayHoldAnyBytes) {
  // The second key needs its explicit length of 3, because a std::string built from the bare
  // literal would end at the NUL byte. The last one would break a statement that pasted keys into
  // SQL text.
  const std::string keys[] = {"", std::string("a\0b", 3), "Parking Mode citynormalFalse19", "ключ", "it's; DROP TABLE prefs"};
  TempDir dir;
  {
    auto store = PrefStore::openFile(dir / "prefs.db");
    // Values start at 1 because getInt returns 0 for a missing key, so a lost first key would
    // otherwise look correct.
    for (std::size_t i = 0; i < std::size(keys); ++i) store->setInt(keys[i], static_cast<std::int32_t>(i) + 1);
  }
  auto store = PrefStore::openFile(dir / "prefs.db");
  ASSERT_EQ(store->size(), std::size(keys));
  for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(store->getInt(keys[i]), static_cast<int>(i) + 1) << i;
  // A key cut at its NUL byte would show up here as "a".
  EXPECT_FALSE(store->hasKey("a"));
}

TEST(PrefStore, ClearAllPersistsAndKeysWrittenAfterItInTheSameFrameSurvive) {
  TempDir dir;
  {
    auto store = PrefStore::openFile(dir / "prefs.db");
    store->setInt("Coins", 100);
    store->setFloat("ViewDistance", 430.0f);
    // The rows must be in the file before the clear, so that the clear has to remove stored data
    // and not just pending writes.
    ASSERT_EQ(store->flush(), FlushResult::Saved);

    store->deleteAll();
    EXPECT_FALSE(store->hasKey("Coins"));
    EXPECT_EQ(store->getFloat("ViewDistance", 1.0f), 1.0f);
    EXPECT_TRUE(store->dirty());
    // No flush separates this write from deleteAll, so the next flush has to apply the clear first
    // and the new key second. The other order would erase FirstRun as well.
    store->setInt("FirstRun", 3);
    ASSERT_EQ(store->flush(), FlushResult::Saved);
  }
  // The store is closed by now, and the raw rows show the two old keys gone from the file, not
  // merely hidden by the store.
  EXPECT_EQ(RawDb(dir / "prefs.db").rows(), (std::map<std::string, test::StoredRow>{{"FirstRun", test::intRow(3)}}));

  // A clear that is never flushed explicitly still reaches the file on close.
  PrefStore::openFile(dir / "prefs.db")->deleteAll();
  // The temporary store above is destroyed at the end of its statement, so its clear is on disk
  // before this open.
  EXPECT_EQ(PrefStore::openFile(dir / "prefs.db")->size(), 0u);
}

TEST(PrefStore, FlushCommitsOnlyWhatChangedAndIsCleanAfterwards) {
  TempDir dir;
  auto store = PrefStore::openFile(dir / "prefs.db");
  ASSERT_TRUE(store->persistent());
  EXPECT_FALSE(store->dirty());
  // A flush with nothing pending reports Clean, which callers can tell apart from a real save.
  EXPECT_EQ(store->flush(), FlushResult::Clean);

  store->setInt("a", 1);
  store->setFloat("b", 2.0f);
  EXPECT_TRUE(store->dirty());
  EXPECT_EQ(store->flush(), FlushResult::Saved);
  EXPECT_FALSE(store->dirty());

  // Writing the value a key already holds changes nothing.
  store->setInt("a", 1);
  store->setFloat("b", 2.0f);
  EXPECT_FALSE(store->dirty());
  store->setFloat("a", 1.0f);  // same number, other kind: a change
  EXPECT_TRUE(store->dirty());
  EXPECT_EQ(store->flush(), FlushResult::Saved);
  // The store is still open here, so the rows are visible to a second connection only because
  // flush committed them. Key "a" appears once, now as a float: changing the kind replaces the
  // row.
  EXPECT_EQ(RawDb(dir / "prefs.db").rows(),
            (std::map<std::string, test::StoredRow>{{"a", test::floatRow(1.0)}, {"b", test::floatRow(2.0)}}));
}

TEST(PrefStore, WritesNotFlushedAreSavedWhenTheStoreCloses) {
  TempDir dir;
  // The temporary store closes at the semicolon, and that close is the only thing that saves the
  // value.
  PrefStore::openFile(dir / "prefs.db")->setInt("currentCar", 4);
  EXPECT_EQ(PrefStore::openFile(dir / "prefs.db")->getInt("currentCar"), 4);
}

TEST(PrefStore, RefusesNanWithOneWarningAndKeepsSaving) {
  auto store = PrefStore::openInMemory();
  store->setFloat("vol", 0.5f);
  testing::internal::CaptureStderr();
  store->setFloat("vol", NAN);
  store->setFloat("vol", -NAN);
  const std::string warnings = testing::internal::GetCapturedStderr();
  // Two refused writes give one warning, so code that sets NaN each frame does not flood the log.
  EXPECT_EQ(test::countOf(warnings, "NaN"), 1) << warnings;
  EXPECT_NE(warnings.find("\"vol\""), std::string::npos) << warnings;
  EXPECT_EQ(store->getFloat("vol"), 0.5f);
  // The 0.5f written at the start is still pending, so Saved shows that the refusals did not
  // discard it or block the flush.
  EXPECT_EQ(store->flush(), FlushResult::Saved);
}

TEST(PrefStore, InMemoryStoreBehavesLikeAFileStoreButLeavesNoFile) {
  auto store = PrefStore::openInMemory();
  EXPECT_FALSE(store->persistent());
  EXPECT_TRUE(store->path().empty());
  store->setInt("k", 1);
  store->deleteAll();
  store->setFloat("k", 2.0f);
  // Flush reports Saved without a file behind it, so callers need no special case for a memory
  // store.
  EXPECT_EQ(store->flush(), FlushResult::Saved);
  EXPECT_EQ(store->getFloat("k"), 2.0f);
  EXPECT_FALSE(store->dirty());
}

TEST(PrefStore, OnDiskSchemaIsExactlyTheDocumentedOneInWalMode) {
  TempDir dir;
  // Neither parent folder exists yet, so opening the store has to create both.
  const auto file = dir / "nested" / "folders" / "prefs.db";
  {
    auto store = PrefStore::openFile(file);
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->path(), file);
    store->setInt("k", 1);
  }
  RawDb raw(file);
  // SQLite builds an index of its own for the text primary key and records it with a null sql
  // column. The filter leaves it out, so "table prefs" is the whole expected list.
  EXPECT_EQ(raw.text("SELECT group_concat(type || ' ' || name, ', ') FROM sqlite_master WHERE sql IS NOT NULL"),
            "table prefs");
  EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'prefs'"), std::string(kPrefSchema));
  // The literal pins the constant itself. Comparing only the file with kPrefSchema would still
  // pass if both changed together.
  EXPECT_EQ(kPrefSchema,
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK(kind IN ('int','float')), "
            "value NOT NULL)");
  // WAL mode is recorded in the database file, so a fresh connection reports it too.
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
}

TEST(PrefStore, RowsOfABadKindOrValueAreSkippedWithAWarningNamingTheKey) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  PrefStore::openFile(file).reset();  // creates the table
  {
    RawDb raw(file);
    // The table's CHECK would refuse the kind 'string'. This setting applies to this connection
    // only and lets the row in.
    raw.exec("PRAGMA ignore_check_constraints = ON");
    // The value column has no declared type, so SQLite keeps each value as given: 430 stays an
    // integer and must still load as a float. 4294967296 is 2^32, which would become 0 if cut to
    // 32 bits, and 1e300 is beyond the float range.
    raw.exec(
        "INSERT INTO prefs VALUES ('good', 'int', 5), ('fromTool', 'float', 430), "
        "('textInt', 'int', 'abc'), ('realInt', 'int', 1.5), ('wideInt', 'int', 4294967296), "
        "('blobFloat', 'float', x'00'), ('hugeFloat', 'float', 1e300), ('stringKind', 'string', 1)");
  }
  // Rows are checked while the store opens, so the capture has to surround the open.
  testing::internal::CaptureStderr();
  auto store = PrefStore::openFile(file);
  const std::string warnings = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(store->persistent());
  EXPECT_EQ(store->getInt("good"), 5);
  EXPECT_EQ(store->getFloat("fromTool"), 430.0f);
  EXPECT_EQ(store->size(), 2u);
  for (const char* bad : {"textInt", "realInt", "wideInt", "blobFloat", "hugeFloat", "stringKind"}) {
    EXPECT_NE(warnings.find(std::string("\"") + bad + "\""), std::string::npos) << bad << "\n" << warnings;
    EXPECT_FALSE(store->hasKey(bad)) << bad;
  }
  // Bad rows are dropped one by one. They must not trigger the message containing "damaged", and
  // the store stays persistent.
  EXPECT_EQ(warnings.find("damaged"), std::string::npos) << warnings;
}

TEST(PrefStore, DefaultPathFollowsXdgDataHomeElseHome) {
  struct Case {
    const char* what;
    const char* xdg;  ///< nullptr = unset
    const char* want;
  };
  const Case cases[] = {
      {"absolute XDG_DATA_HOME", "/data/xdg", "/data/xdg/motorpool/prefs.db"},
      {"unset", nullptr, "/home/player/.local/share/motorpool/prefs.db"},
      {"empty", "", "/home/player/.local/share/motorpool/prefs.db"},
      {"relative, which is invalid", "rel/xdg", "/home/player/.local/share/motorpool/prefs.db"},
  };
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // The values are copied before the first setenv, which may invalidate pointers returned by
  // getenv. The optional keeps an unset variable distinct from an empty one.
  const std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;

  setenv("HOME", "/home/player", 1);
  for (const Case& c : cases) {
    if (c.xdg != nullptr) setenv("XDG_DATA_HOME", c.xdg, 1);
    else unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(PrefStore::defaultPath(), std::filesystem::path(c.want)) << c.what;
  }

  // The environment belongs to the whole process, so later tests would otherwise see the values
  // set here. A variable that was unset is unset again, not left empty.
  if (savedXdg) setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  if (savedHome) setenv("HOME", savedHome->c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
}  // namespace mp
