#include <gtest/gtest.h>

#include "game/shared/play/format_pattern.h"

namespace game {
namespace {

TEST(FormatPattern, NumberedPatternsBecomeText) {
  struct Case {
    const char* pattern;
    std::initializer_list<double> args;
    const char* text;
  };
  const Case cases[] = {
      {"{0:00}:{1:00}", {3, 7}, "03:07"},
      {"{0:00}:{1:00}", {12, 59}, "12:59"},
      {"{0:00}:{1:00}", {125, 0}, "125:00"},  // more digits than the pattern asks for
      {"{0:0.0} ms ({1:0.} fps)", {16.66, 60.02}, "16.7 ms (60 fps)"},
      {"{0:0.0} ms ({1:0.} fps)", {0.04, 59.5}, "0.0 ms (60 fps)"},  // half away from zero
      {"{0:0.0}", {-2.25}, "-2.3"},
      {"{0:0.0}", {-0.01}, "0.0"},  // no negative zero
      {"{1} and {0}", {1.5, 2}, "2 and 1.5"},
      {"{{0}} {0}", {4}, "{0} 4"},
      {"{2:00}", {1}, "{2:00}"},     // no such argument: left as written
      {"{0:abc}", {1}, "{0:abc}"},   // a format it cannot read
      {"open {0", {1}, "open {0"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatPattern(c.pattern, c.args), c.text) << c.pattern;
}

}  // namespace
}  // namespace game
