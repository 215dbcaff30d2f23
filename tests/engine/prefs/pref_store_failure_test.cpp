// A commit that fails keeps every change in memory, warns once, and the next
// flush that can commit saves everything.

#include "engine/prefs/pref_store.h"

#include "prefs_test_support.h"

#include <memory>

namespace mp {
namespace {

using test::RawDb;
using test::StoredRow;
using test::TempDir;
using Rows = std::map<std::string, StoredRow>;

enum class Fault {
  Locked,   ///< a second connection holds the write lock: SQLITE_BUSY
  Refused,  ///< a trigger aborts the write of one key, midway through the transaction
};

/// Provokes a fault from a second connection for as long as it lives.
class FaultHolder {
 public:
  // Opens its own connection, so the store under test meets the fault as it would from another
  // program. Create it only after the store has made its table, since the trigger needs prefs to
  // exist.
  FaultHolder(const std::filesystem::path& file, Fault fault) : raw_(file), fault_(fault) {
    if (fault_ == Fault::Locked) {
      raw_.exec("BEGIN EXCLUSIVE");
    } else {
      // The trigger is part of the database's schema, so it also fires for the store's connection.
      // ABORT undoes only the statement that failed and leaves the transaction open, so rows
      // written before the poison key stay pending until the store rolls back.
      raw_.exec("CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'poison' "
                "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    }
  }
  FaultHolder(const FaultHolder&) = delete;
  FaultHolder& operator=(const FaultHolder&) = delete;
  // Undoes what the constructor did, while raw_ is still open: members are destroyed after this
  // body.
  ~FaultHolder() { raw_.exec(fault_ == Fault::Locked ? "ROLLBACK" : "DROP TRIGGER refuse"); }

 private:
  RawDb raw_;
  Fault fault_;
};

struct FailureCase {
  const char* what;
  Fault fault;
  bool clearInFailingFrame;
};

const FailureCase kFailureCases[] = {
    {"file locked by another connection", Fault::Locked, false},
    {"file locked, with a clear pending", Fault::Locked, true},
    {"one key refused after others were written", Fault::Refused, false},
    {"one key refused after a clear", Fault::Refused, true},
};

constexpr const char* kSaveWarning = "could not save";

TEST(PrefStoreFailure, AFailedCommitKeepsEverythingWarnsOnceAndTheNextGoodFlushSavesIt) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto file = dir / "prefs.db";
    auto store = PrefStore::openFile(file);
    store->setInt("old", 1);
    store->setInt("a", 1);
    ASSERT_EQ(store->flush(), FlushResult::Saved);
    // What the file must still hold after the refused commits: old and a, both 1.
    const Rows before = RawDb(file).rows();

    auto fault = std::make_unique<FaultHolder>(file, c.fault);
    // The clear comes before the new values, so it drops old but not the three keys set next.
    if (c.clearInFailingFrame) store->deleteAll();
    store->setInt("a", 2);
    store->setFloat("b", 3.5f);
    store->setInt("poison", 9);

    testing::internal::CaptureStderr();
    // Three failing flushes stand for three frames; the warning must come once, not once per
    // frame.
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(store->flush(), FlushResult::Failed);
      EXPECT_TRUE(store->dirty());
    }
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::countOf(warnings, kSaveWarning), 1) << warnings;
    EXPECT_EQ(store->getInt("a"), 2);
    EXPECT_EQ(store->getFloat("b"), 3.5f);
    // Memory already shows the clear, although the file has not taken it.
    EXPECT_EQ(store->hasKey("old"), !c.clearInFailingFrame);
    // Checked for the refused key only, where other writes of the same transaction may have gone
    // through before the abort.
    if (c.fault == Fault::Refused) {
      EXPECT_EQ(RawDb(file).rows(), before) << "a failed commit must leave nothing";
    }

    fault.reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->flush(), FlushResult::Saved);
    EXPECT_EQ(test::countOf(testing::internal::GetCapturedStderr(), "again"), 1);
    EXPECT_FALSE(store->dirty());
    // With a clear pending, old must be gone from the file too; without one it survives beside the
    // three new values.
    Rows want{{"a", test::intRow(2)}, {"b", test::floatRow(3.5)}, {"poison", test::intRow(9)}};
    if (!c.clearInFailingFrame) want.emplace("old", test::intRow(1));
    EXPECT_EQ(RawDb(file).rows(), want);

    // A new failure after recovering is news again.
    fault = std::make_unique<FaultHolder>(file, Fault::Locked);
    // The store was clean after the save, so it needs a change before a flush has anything to fail
    // on.
    store->setInt("a", 3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->flush(), FlushResult::Failed);
    EXPECT_EQ(store->flush(), FlushResult::Failed);
    EXPECT_EQ(test::countOf(testing::internal::GetCapturedStderr(), kSaveWarning), 1);
    fault.reset();
    // Captured only to keep the recovery message out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->flush(), FlushResult::Saved);
    testing::internal::GetCapturedStderr();
  }
}

TEST(PrefStoreFailure, ALockHeldPastQuitIsReportedAsLostNotSaved) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  auto store = PrefStore::openFile(file);
  store->setInt("a", 1);
  ASSERT_EQ(store->flush(), FlushResult::Saved);
  RawDb raw(file);
  raw.exec("BEGIN EXCLUSIVE");
  store->setInt("a", 2);
  testing::internal::CaptureStderr();
  // Closing makes the final flush, which the lock defeats. No later flush can retry, so the
  // warning must speak of loss.
  store.reset();
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find("lost"), std::string::npos) << warnings;
  raw.exec("ROLLBACK");
  // The file keeps the last saved value, 1; the 2 existed in memory alone.
  EXPECT_EQ(raw.rows(), (Rows{{"a", test::intRow(1)}}));
}

}  // namespace
}  // namespace mp
