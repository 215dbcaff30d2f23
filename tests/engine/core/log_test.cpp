// Observers of game lines may come and go from inside a line's delivery.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace mp {
namespace {

TEST(Log, ObserversAddedOrRemovedDuringALineTakeEffectFromTheNextLine) {
  Log::setGameOutput(false);
  std::vector<std::string> seen;
  int late = 0, self = 0;
  self = Log::addObserver([&](std::string_view l) {
    seen.push_back("self:" + std::string(l));
    Log::removeObserver(self);  // leaves during its own call
    late = Log::addObserver([&](std::string_view m) { seen.push_back("late:" + std::string(m)); });
  });
  const int other = Log::addObserver([&](std::string_view l) { seen.push_back("other:" + std::string(l)); });
  Log::game("one");
  Log::game("two");
  Log::removeObserver(other);
  Log::removeObserver(late);
  Log::removeObserver(late);  // twice is harmless
  Log::game("three");
  Log::setGameOutput(true);
  EXPECT_EQ(seen, (std::vector<std::string>{"self:one", "other:one", "other:two", "late:two"}));
}

}  // namespace
}  // namespace mp
