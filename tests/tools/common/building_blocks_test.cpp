// The pieces the content tools build their files from: the seeded generators
// (whose sequences every committed level was scattered with), distance shapes,
// PNG bytes, rounded numbers and the JSON layouts and rectangles they write.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "tools/common/layout.h"
#include "tools/common/output.h"
#include "tools/common/random.h"
#include "tools/common/raster.h"
#include "tools/common/scene_json.h"
#include "tools/common/sdf.h"

namespace tools {
namespace {

// The expected numbers are fixed on purpose. A change to the seeding or to the mixing steps would
// scatter content differently for the same seed, even if the new numbers were just as random.
TEST(ToolRng, EachAlgorithmKeepsTheSequenceItsCommittedContentWasMadeWith) {
  struct Case {
    Rng::Algorithm algorithm;
    uint64_t seed;
    uint64_t first[3];
  };
  // Seed 0 has its own rows because a plain xorshift whose state is zero yields zero for ever. The
  // non-zero values expected here require the generator to start from some other state.
  const Case cases[] = {
      {Rng::Algorithm::XorShift64, 0, {0x408791e9400eaf99ull, 0x2ae94537adda7486ull, 0x5d90daf5b95221efull}},
      {Rng::Algorithm::XorShift64, 4242, {0x593493892f0a713bull, 0xb0da5eda27dd4b19ull, 0xcadc8353e23d17cfull}},
      {Rng::Algorithm::SplitMix64, 0, {0x910a2dec89025cc1ull, 0xbeeb8da1658eec67ull, 0xf893a2eefb32555eull}},
      {Rng::Algorithm::SplitMix64, 4242, {0x451eebf2f5980c75ull, 0x425e0f42f255ed9bull, 0x207bef12c4747d83ull}},
  };
  for (const Case& c : cases) {
    Rng r = c.algorithm == Rng::Algorithm::XorShift64 ? Rng::xorShift64(c.seed) : Rng::splitMix64(c.seed);
    EXPECT_EQ(r.algorithm(), c.algorithm);
    // next() advances the state, so the three values must come in this order from one generator.
    for (uint64_t want : c.first) EXPECT_EQ(r.next(), want) << "seed " << c.seed;
  }
}

TEST(ToolRng, DrawsStayInTheirRangesAndReachAcrossThem) {
  // Taken by value because the elements of a braced list are const and drawing changes the
  // generator.
  for (Rng r : {Rng::xorShift64(7), Rng::splitMix64(7)}) {
    // Each starts at the opposite end of the range, so the draws themselves have to move them
    // apart.
    double lo = 1, hi = 0;
    std::set<int> picked;
    // With 4000 even draws the chance that none falls below 0.01 is 0.99^4000, about 10^-18. The
    // seeds are fixed as well, so the outcome is the same in every run.
    for (int i = 0; i < 4000; ++i) {
      double u = r.uniform();
      ASSERT_GE(u, 0.0);
      ASSERT_LT(u, 1.0);
      lo = std::min(lo, u), hi = std::max(hi, u);
      // The upper bound is excluded, as in uniform(); pick(5) likewise gives 0 to 4.
      double v = r.range(-3, 5);
      ASSERT_GE(v, -3.0);
      ASSERT_LT(v, 5.0);
      int k = r.pick(5);
      ASSERT_GE(k, 0);
      ASSERT_LT(k, 5);
      picked.insert(k);
    }
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);
    EXPECT_EQ(picked.size(), 5u);
  }
}

TEST(Sdf, DistancesAreNegativeInsideZeroOnTheEdgeAndTrueOutside) {
  struct Case {
    const char* what;
    double got, want;
  };
  // Boxes take half sizes: the point (4, 6) lies 4 - 1 = 3 and 6 - 2 = 4 beyond the corner, so its
  // distance is 5. A segment's last argument is its radius: a point 2 from the line is 2 - 0.5 =
  // 1.5 away. Subtracting takes the larger of the first distance and the negated second, so -2 and
  // -1 give max(-2, 1) = 1.
  const Case cases[] = {
      {"circle centre", sdf::circle(0.0, 0.0, 2.0), -2},
      {"circle edge", sdf::circle(3.0, 4.0, 5.0), 0},
      {"circle outside", sdf::circle(0.0, 7.0, 5.0), 2},
      {"box inside, nearest side", sdf::box(0.5, 0.0, 1.0, 2.0), -0.5},
      {"box beside a side", sdf::box(3.0, 0.0, 1.0, 2.0), 2},
      {"box off a corner", sdf::box(4.0, 6.0, 1.0, 2.0), 5},
      {"segment beside its middle", sdf::segment(1.0, 2.0, 0.0, 0.0, 2.0, 0.0, 0.5), 1.5},
      {"segment past an end", sdf::segment(5.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.5), 2.5},
      {"unite: the nearer", sdf::unite(3.0, -1.0), -1},
      {"subtract: outside what is cut away", sdf::subtract(-2.0, -1.0), 1},
      {"intersect: the farther", sdf::intersect(3.0, -1.0), 3},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-12) << c.what;
  // The first argument sets the precision.
  static_assert(std::is_same_v<decltype(sdf::circle(1.0f, 2, 3)), float>);
  // Checked while compiling: the integer arguments after the first must not change the result's
  // type.
  static_assert(std::is_same_v<decltype(sdf::circle(1.0, 2, 3)), double>);
}

// Converts to the given number of channels whatever the file holds; the file's own count lands in
// n and is not used. Bytes that do not decode give an empty vector, which then fails the
// comparison with the pixels.
std::vector<uint8_t> decode(const std::string& png, int channels, int& w, int& h) {
  int n = 0;
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), int(png.size()), &w, &h, &n, channels);
  if (!px) return {};
  // Widened before multiplying so the product is not computed in int. The copy is made first
  // because the decoder's buffer is freed on the next line.
  std::vector<uint8_t> out(px, px + size_t(w) * size_t(h) * size_t(channels));
  stbi_image_free(px);
  return out;
}

TEST(Png, BytesDecodeToThePixelsWhateverTheCompression) {
  // Six pixels of four bytes. The blue one has alpha 0, so its colour must survive even where it
  // would be invisible.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  const std::vector<uint8_t> grey = {0, 64, 128, 255, 7, 9};
  for (int level : {1, 8, 9}) {
    int w = 0, h = 0;
    EXPECT_EQ(decode(pngBytes(3, 2, 4, rgba, level), 4, w, h), rgba) << "level " << level;
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(decode(pngBytes(2, 3, 1, grey, level), 1, w, h), grey) << "level " << level;
    EXPECT_EQ(w, 2);
  }
  EXPECT_EQ(pngBytes(3, 2, 4, rgba, 8), pngBytes(3, 2, 4, rgba, 8)) << "the same bytes every time";
}

TEST(Png, APictureThatDoesNotFitItsSizeIsRefused) {
  // One byte short of 3 * 2 * 4 = 24.
  EXPECT_THROW(pngBytes(3, 2, 4, std::vector<uint8_t>(23), 8), std::invalid_argument);
  // A width of 0 needs 0 bytes, so the empty picture does match its size; the dimensions have to
  // be checked on their own.
  EXPECT_THROW(pngBytes(0, 2, 4, {}, 8), std::invalid_argument);
  // The byte count is right for five channels, so it is the channel count that must be refused.
  EXPECT_THROW(pngBytes(1, 1, 5, std::vector<uint8_t>(5), 8), std::invalid_argument);
  Output out;
  // 11 bytes where 2 * 2 * 3 = 12 are needed. The picture is checked before it is recorded, so no
  // entry is left behind.
  EXPECT_THROW(out.png("a.png", 2, 2, 3, std::vector<uint8_t>(11)), std::invalid_argument);
  EXPECT_TRUE(out.files().empty());
}

TEST(SceneJson, NumbersAreRoundedToTheMillimetreAndEachToolKeepsItsNegativeZero) {
  EXPECT_EQ(vec(1.00049, -2.0006, 0.1).dump(), "[1.0,-2.001,0.1]");
  // -0.0004 rounds to zero but keeps its sign. The text differs between -0.0 and 0.0, so a tool
  // that switched modes would change the files it writes.
  EXPECT_EQ(vec(-0.0004, 0, 0).dump(), "[-0.0,0.0,0.0]");
  EXPECT_EQ(vec(-0.0004, 0, 0, NegativeZero::Dropped).dump(), "[0.0,0.0,0.0]");
  EXPECT_EQ(col(1, 0.5, 0.25).dump(), "[1.0,0.5,0.25,1.0]");
  EXPECT_EQ(rgbOrRgba(1, 0.5, 0.25).dump(), "[1.0,0.5,0.25]") << "opaque: no alpha";
  EXPECT_EQ(rgbOrRgba(1, 0.5, 0.25, 0.5).dump(), "[1.0,0.5,0.25,0.5]");
  SceneJson o = {{"name", "Root"}};
  // add() returns a reference to the child inside its parent. With a copy, the grandchild would be
  // lost.
  add(add(o, {{"name", "Child"}}), {{"name", "Grandchild"}});
  addComponent(o, {{"type", "Camera"}, {"target", refTo("sun")}});
  // Keys come out in the order they were added; sorted by name, "children" would come before
  // "name".
  EXPECT_EQ(o.dump(),
            R"({"name":"Root","children":[{"name":"Child","children":[{"name":"Grandchild"}]}],)"
            R"("components":[{"type":"Camera","target":{"ref":"sun"}}]})");
}

TEST(SceneJson, EachLayoutIsTheOneItsToolsFilesAreWrittenIn) {
  // Holds one of each case the layouts treat differently: an array of plain values, an array of
  // objects with arrays inside, and an empty array.
  const SceneJson j = {{"name", "Terrain"}, {"heights", {1, 2, 3}}, {"parts", {{{"at", {0, 1}}}, {{"at", {2, 3}}}}}, {"empty", SceneJson::array()}};
  EXPECT_EQ(jsonText(j, JsonLayout::Indented), j.dump(1) + "\n");
  // Only arrays made up of plain values go on one line. "parts" holds objects and is opened up,
  // while each "at" within it stays inline.
  EXPECT_EQ(jsonText(j, JsonLayout::ValueArraysInline),
            "{\n \"name\": \"Terrain\",\n \"heights\": [1,2,3],\n \"parts\": [\n  {\n   \"at\": [0,1]\n  },\n  {\n   \"at\": [2,3]\n  }\n ],\n"
            " \"empty\": []\n}\n");
}

TEST(Layout, ARectangleAtAPointPivotsThereUnlessToldOtherwise) {
  // The first pair, (0, 1), serves as both anchors and as the pivot; the position and the size
  // follow.
  EXPECT_EQ(rectAt(0, 1, 10, -20, 300, 40).dump(),
            R"({"type":"RectTransform","anchorMin":[0.0,1.0],"anchorMax":[0.0,1.0],"pivot":[0.0,1.0],)"
            R"("anchoredPosition":[10.0,-20.0],"sizeDelta":[300.0,40.0]})");
  // The optional last pair replaces the pivot only.
  EXPECT_EQ(rectAt(1, 0, -5, 5, 20, 30, 0.5, 0.5)["pivot"].dump(), "[0.5,0.5]");
  const SceneJson p = portraitPlacement(rectAt(0.5, 0.5, 0, 0, 10, 10), 1.5, 2);
  EXPECT_EQ(p["type"], "PortraitPlacement");
  EXPECT_EQ(p["scale"], 1.5);
  EXPECT_EQ(p["gridColumns"], 2);
  // Without a scale and column count the keys are left out altogether, not written with default
  // values.
  const SceneJson plain = portraitPlacement(rectAt(0.5, 0.5, 0, 0, 10, 10));
  EXPECT_FALSE(plain.contains("scale")) << "drawn as large as in landscape";
  EXPECT_FALSE(plain.contains("gridColumns"));
}

}  // namespace
}  // namespace tools
