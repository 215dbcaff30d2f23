// Mipmap levels made on the CPU: the ones the driver's glGenerateMipmap makes,
// for even, odd and one-texel-thin images, and the whole chain down to 1 x 1.

#include <epoxy/gl.h>

#include <random>

#include "engine/render/mip_chain.h"
#include "tests/engine/render/render_fixture.h"

namespace mp::test {
namespace {

std::vector<uint8_t> noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (auto& p : px) p = uint8_t(rng() & 0xff);
  return px;
}

TEST(MipChain, EvenImageAveragesEachTwoByTwoBlock) {
  // 4 x 2, one channel varying: red 0, 40, 80, 120 / 10, 50, 90, 130.
  std::vector<uint8_t> src(4 * 2 * 4, 255);
  const uint8_t reds[8] = {0, 40, 80, 120, 10, 50, 90, 130};
  for (int i = 0; i < 8; ++i) src[size_t(i) * 4] = reds[i];
  std::vector<uint8_t> dst;
  detail::halveRgba8(src.data(), 4, 2, dst);
  ASSERT_EQ(dst.size(), 2u * 1u * 4u);
  EXPECT_EQ(dst[0], 25);  // (0 + 40 + 10 + 50) / 4
  EXPECT_EQ(dst[4], 105);
  EXPECT_EQ(dst[3], 255) << "alpha is filtered like the rest";
}

TEST(MipChain, ThinAndOddImagesKeepAtLeastOneTexel) {
  struct Case { int w, h, dw, dh; };
  for (Case c : {Case{1, 1, 1, 1}, Case{1, 8, 1, 4}, Case{7, 1, 3, 1}, Case{3, 3, 1, 1}, Case{5, 2, 2, 1}}) {
    auto src = noise(c.w, c.h, 7);
    std::vector<uint8_t> dst;
    detail::halveRgba8(src.data(), c.w, c.h, dst);
    EXPECT_EQ(dst.size(), size_t(c.dw) * size_t(c.dh) * 4) << c.w << " x " << c.h;
  }
  // 3 x 1 halves to the middle texel: its centre is where the sample falls.
  std::vector<uint8_t> src = {10, 0, 0, 0, 90, 0, 0, 0, 200, 0, 0, 0}, dst;
  detail::halveRgba8(src.data(), 3, 1, dst);
  EXPECT_EQ(dst[0], 90);
}

using MipChainGl = RenderFixture;

// The levels the driver makes by filtering each level into the next, read back.
TEST_F(MipChainGl, LevelsMatchTheDriversGeneratedMipmaps) {
  MP_REQUIRE_GL();
  for (auto [w, h] : {std::pair{64, 64}, std::pair{256, 160}, std::pair{37, 21}, std::pair{1, 16}, std::pair{96, 3}}) {
    auto base = noise(w, h, unsigned(w * 131 + h));
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, base.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    std::vector<uint8_t> level = base, next, driver;
    int lw = w, lh = h, worst = 0;
    for (int l = 1; lw > 1 || lh > 1; ++l) {
      detail::halveRgba8(level.data(), lw, lh, next);
      lw = std::max(1, lw / 2);
      lh = std::max(1, lh / 2);
      driver.assign(next.size(), 0);
      glGetTexImage(GL_TEXTURE_2D, l, GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
      for (size_t i = 0; i < next.size(); ++i) worst = std::max(worst, std::abs(int(next[i]) - int(driver[i])));
      // Filtered from the driver's own level, so rounding does not pile up down the chain.
      level = driver;
    }
    glDeleteTextures(1, &tex);
    EXPECT_LE(worst, 1) << w << " x " << h << ": largest difference from the driver's levels";
  }
}

}  // namespace
}  // namespace mp::test
