// The static facade over the current store.

#include "engine/prefs/prefs.h"

#include "engine/prefs/pref_store.h"

#include "prefs_test_support.h"

namespace mp {
namespace {

/// Leaves the facade unbound however a test ends.
class PrefsFacade : public testing::Test {
 protected:
  // The binding is static and outlives a single test, so each test starts by dropping whatever was
  // bound before.
  void SetUp() override { Prefs::bind(nullptr); }
  void TearDown() override { Prefs::bind(nullptr); }
};

TEST_F(PrefsFacade, ForwardsToTheBoundStore) {
  auto store = PrefStore::openInMemory();
  // The facade gets a raw pointer while the unique_ptr keeps ownership, so the store has to stay
  // alive while it is in use.
  Prefs::bind(store.get());
  Prefs::setInt("coins", 20);
  Prefs::setFloat("vol", 0.25f);
  EXPECT_EQ(store->getInt("coins"), 20);
  EXPECT_EQ(Prefs::getInt("coins"), 20);
  EXPECT_EQ(Prefs::getFloat("vol", 1.0f), 0.25f);
  // "vol" holds a float, so the int read gives its fallback of 5, just as the store itself would.
  EXPECT_EQ(Prefs::getInt("vol", 5), 5);
  EXPECT_TRUE(Prefs::hasKey("coins"));
  EXPECT_FALSE(Prefs::hasKey("Coins"));
  Prefs::deleteAll();
  EXPECT_EQ(store->size(), 0u);
  EXPECT_TRUE(store->dirty());
}

TEST_F(PrefsFacade, UnboundReadsGiveDefaultsAndWritesAreDroppedWithOneWarning) {
  testing::internal::CaptureStderr();
  Prefs::setInt("coins", 20);
  EXPECT_EQ(Prefs::getInt("coins", 3), 3);
  EXPECT_EQ(Prefs::getFloat("vol", 1.0f), 1.0f);
  EXPECT_EQ(Prefs::getInt("coins"), 0);
  EXPECT_FALSE(Prefs::hasKey("coins"));
  Prefs::deleteAll();
  const std::string warnings = testing::internal::GetCapturedStderr();
  // Six unbound calls produce one warning, and it names the first of them.
  EXPECT_EQ(test::countOf(warnings, "no store bound"), 1) << warnings;
  EXPECT_NE(warnings.find("setInt(\"coins\")"), std::string::npos) << warnings;

  // A store bound later starts empty: the dropped write went nowhere.
  auto store = PrefStore::openInMemory();
  Prefs::bind(store.get());
  EXPECT_FALSE(Prefs::hasKey("coins"));
}

TEST_F(PrefsFacade, AStoreThatGoesAwayUnbindsItselfAndTheNextUnboundUseWarnsAgain) {
  auto store = PrefStore::openInMemory();
  Prefs::bind(store.get());
  Prefs::setInt("coins", 1);
  store.reset();
  // Destroying the store clears the binding, so the facade holds no dangling pointer.
  EXPECT_EQ(Prefs::bound(), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Prefs::getInt("coins", 9), 9);
  // Having had a store bound rearms the warning, so losing it is reported.
  EXPECT_EQ(test::countOf(testing::internal::GetCapturedStderr(), "no store bound"), 1);
}

}  // namespace
}  // namespace mp
