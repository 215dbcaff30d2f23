// Observers of game lines may come and go from inside a line's delivery; engine
// messages reach the terminal escaped and cut.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace mp {
namespace {

// Covers the two outputs of Log: game lines, handed to observers in the order they were added, and
// engine warnings and errors, written to stderr. Log is used through static calls, so its state is
// shared by the whole process. A test that turns game output off or adds observers must therefore
// undo both before it ends.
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

namespace mp {
namespace {

TEST(Log, EngineMessagesEscapeControlBytesAndStayOneShortLine) {
  struct Case {
    const char* what;
    std::string line, shown;
  };
  // Control bytes become \x and two hex digits, so ESC shows as \x1b and an inner newline as \x0a.
  // Quotes and the UTF-8 bytes of accented letters pass unchanged.
  const Case cases[] = {
      {"plain text is as written", "store \"a b\" (\xc3\xa9t\xc3\xa9) saved", "store \"a b\" (\xc3\xa9t\xc3\xa9) saved"},
      {"a terminal title and a cleared screen", "key \"\x1b]0;owned\x07\x1b[2J\"", "key \"\\x1b]0;owned\\x07\\x1b[2J\""},
      {"a fake second line", "value 1\nmotorpool: error: fake", "value 1\\x0amotorpool: error: fake"},
      {"one trailing newline is dropped", "done\n", "done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::internal::CaptureStderr();
    Log::warn(c.line);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "motorpool: warning: " + c.shown + "\n");
  }
  ::testing::internal::CaptureStderr();
  Log::error("value " + std::string(20 << 20, 'x'));  // a 20 MB stored value
  std::string err = ::testing::internal::GetCapturedStderr();
  // The cut applies to the written line: about 21 million bytes go in, and fewer than 4200 come
  // out, prefix and closing dots included.
  EXPECT_LT(err.size(), 4200u);
  EXPECT_TRUE(err.ends_with("xxx...\n")) << err.substr(err.size() - 20);
}

}  // namespace
}  // namespace mp
