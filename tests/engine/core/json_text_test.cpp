// Content JSON: the library's document, with duplicate keys and deep nesting
// refused at the place they occur, and long lists read whole.

#include <gtest/gtest.h>

#include "engine/core/text.h"

namespace mp {
namespace {

// Gives the thrown error as its pointer, a space and its message, or "no error" when the text
// parses. The line is written only on a throw, so a caller's starting value survives a clean
// parse.
std::string errorOf(const std::string& text, int* line = nullptr) {
  try {
    (void)parseJsonText(text);
  } catch (JsonTextError& e) {
    if (line) *line = e.line;
    return e.pointer + " " + e.what();
  }
  return "no error";
}

TEST(JsonText, RulesBrokenAreNamedWithTheirPlace) {
  struct Case {
    std::string text, error;
  };
  // Each expected text is a substring of the result. Array positions in a pointer count from 0, so
  // a repeat in the second object reads /objects/1/id.
  const std::vector<Case> cases = {
      {R"({"a": 1, "a": 2})", "/a duplicate key \"a\""},
      {R"({"objects": [{"id": "x"}, {"id": "y", "name": "n", "id": "z"}]})", "/objects/1/id duplicate key \"id\""},
      {R"([1, [2, {"k": {"k": 1, "k": 2}}]])", "/1/1/k/k duplicate key \"k\""},
      {std::string(300, '[') + std::string(300, ']'), "nested more than"},
  };
  for (const auto& c : cases) EXPECT_NE(errorOf(c.text).find(c.error), std::string::npos) << c.text << " -> " << errorOf(c.text);
}

TEST(JsonText, ASyntaxErrorAfterADuplicateKeyIsTheOneReported) {
  int line = 0;
  const std::string error = errorOf("{\"a\": 1, \"a\": 2,\n\"b\": }", &line);
  EXPECT_EQ(line, 2) << error;
  EXPECT_NE(error.find("syntax error"), std::string::npos) << error;
}

TEST(JsonText, LongListsOfObjectsAreReadWhole) {
  std::string text = "{\"objects\": [";
  for (int i = 0; i < 20000; ++i) text += (i ? ", " : "") + std::string("{\"name\": \"o") + std::to_string(i) + "\", \"p\": [1, 2.5, null, true]}";
  text += "], \"\xC3\xA9\": \"\"}";
  // The three bytes in front are the UTF-8 byte order mark, which the parser has to skip.
  const auto j = parseJsonText("\xEF\xBB\xBF" + text);
  ASSERT_EQ(j["objects"].size(), 20000u);
  EXPECT_EQ(j["objects"][19999]["name"], "o19999");
  EXPECT_EQ(j["objects"][7]["p"], nlohmann::json::parse("[1, 2.5, null, true]"));
  EXPECT_TRUE(j.contains("\xC3\xA9"));
}

}  // namespace
}  // namespace mp
