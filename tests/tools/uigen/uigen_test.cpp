// The generated menu content in content/ is what the generator writes now: run
// build/tools/uigen/uigen content after changing it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/uigen/uigen.h"

namespace uigen {
namespace {

// Generates the menu content in memory and compares it with the committed files byte for byte,
// then checks that the painter gives equal PNG bytes for equal drawings and different ones for a
// 0.1 pixel change in radius. A missing file reads as an empty string, which the content test
// reports separately.
std::string read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Uigen, CommittedContentMatchesTheGenerator) {
  Files files = generate();
  EXPECT_GT(files.size(), 30u);
  for (auto& [path, bytes] : files) {
    std::string committed = read(std::string(MP_CONTENT_DIR) + "/" + path);
    EXPECT_FALSE(committed.empty()) << path << " is missing: regenerate the content";
    EXPECT_TRUE(committed == bytes) << path << " differs from the generator's output: regenerate the content";
  }
}

TEST(Uigen, PaintingIsAntiAliasedAndRepeatable) {
  Canvas c(8, 8);
  c.fill(circle(4, 4, 2.5f), Rgba{1, 0, 0, 1});
  std::string a = c.png();
  // Bytes 1 to 3 of the PNG signature spell the name.
  EXPECT_EQ(a.substr(1, 3), "PNG");
  Canvas d(8, 8);
  d.fill(circle(4, 4, 2.5f), Rgba{1, 0, 0, 1});
  EXPECT_EQ(a, d.png());
  Canvas e(8, 8);
  e.fill(circle(4, 4, 2.6f), Rgba{1, 0, 0, 1});
  EXPECT_NE(a, e.png()) << "sub-pixel changes show in the edge pixels";
}

}  // namespace
}  // namespace uigen
