// The generated menu content in content/ is what the generator writes now: run
// build/tools/uigen/uigen content after changing it.

#include <gtest/gtest.h>

#include "tools/uigen/uigen.h"

namespace uigen {
namespace {

TEST(Uigen, CommittedContentMatchesTheGenerator) {
  Files files = generate();
  EXPECT_GT(files.size(), 30u);
  for (const auto& [path, why] : tools::staleFiles(files, MP_CONTENT_DIR))
    ADD_FAILURE() << path << " " << why << ": run build/tools/uigen/uigen content";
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
