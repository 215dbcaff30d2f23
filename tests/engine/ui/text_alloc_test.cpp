// Laying text out again into the same TextLayout, as the label pass and Text
// drawing do every frame, gives what a fresh layout gives and allocates nothing
// once the lists have grown (this program replaces the allocator to count).

#include <gtest/gtest.h>

#include <string>

#include "bench/support/alloc_counter.h"
#include "engine/ui/font.h"

namespace mp {
namespace {

void expectSame(const TextLayout& a, const TextLayout& b, const std::string& what) {
  EXPECT_EQ(a.lines, b.lines) << what;
  EXPECT_EQ(a.size, b.size) << what;
  EXPECT_EQ(a.atlas, b.atlas) << what;
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << what;
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    EXPECT_EQ(a.glyphs[i].rect.x, b.glyphs[i].rect.x) << what << ", glyph " << i;
    EXPECT_EQ(a.glyphs[i].rect.y, b.glyphs[i].rect.y) << what << ", glyph " << i;
    EXPECT_EQ(a.glyphs[i].uv, b.glyphs[i].uv) << what << ", glyph " << i;
  }
}

TEST(TextLayoutReuse, SameResultAsAFreshLayoutAndNoAllocationWhenRepeated) {
  Font* font = Font::defaultFont().get();
  ASSERT_NE(font, nullptr) << "DejaVu Sans is installed with fonts-dejavu-core";
  struct Case {
    std::string text;
    bool wrap;
  };
  const Case cases[] = {
      {"Speed 88 km/h  gear 4  lap 2 of 3, best 1:02.350", false},
      {"a long line of words that wraps more than once inside a narrow box", true},
      {"first line\nsecond line\n\nafter an empty one", false},
      {"caf\xC3\xA9 cr\xC3\xA8" "me br\xC3\xBB" "l\xC3\xA9" "e \xE2\x82\xAC 5", true},
      {"x", false},  // after longer texts: nothing of them may stay behind
  };
  const Rect box(10, 20, 160, 300);
  TextLayout reused;
  for (const Case& c : cases) {
    font->layout(reused, c.text, 18, box, TextAnchor::MiddleCenter, c.wrap);
    expectSame(reused, font->layout(c.text, 18, box, TextAnchor::MiddleCenter, c.wrap), c.text);
  }
  for (const Case& c : cases) {
    font->layout(reused, c.text, 18, box, TextAnchor::UpperLeft, c.wrap);  // grows to this text's size
    const auto before = bench::allocCounts();
    font->layout(reused, c.text, 18, box, TextAnchor::UpperLeft, c.wrap);
    const auto made = bench::allocCounts() - before;
    EXPECT_EQ(made.mallocs, 0u) << c.text;
  }
}

TEST(TextLayoutReuse, AScreensFewSizesStayBuiltAfterOtherScreensFilledTheAtlases) {
  // Earlier screens leave many sizes behind; a screen whose texts use a few sizes,
  // some smaller than all of them, must not rebuild an atlas every frame.
  Font* font = Font::defaultFont().get();
  ASSERT_NE(font, nullptr) << "DejaVu Sans is installed with fonts-dejavu-core";
  const Rect box(0, 0, 400, 100);
  TextLayout reused;
  for (int size = 40; size < 40 + 24; ++size) font->layout(reused, "Earlier screen", float(size), box, TextAnchor::UpperLeft, false);
  const float screenSizes[] = {12, 14, 16, 18, 20};
  auto frame = [&] {
    for (float size : screenSizes) font->layout(reused, "Route 1  Farm Road  1:02", size, box, TextAnchor::UpperLeft, false);
  };
  frame();
  frame();
  const auto before = bench::allocCounts();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ((bench::allocCounts() - before).mallocs, 0u) << "an atlas was built again";
}

}  // namespace
}  // namespace mp
