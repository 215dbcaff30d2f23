/*
 * Shrinks an RGBA8 image to half its width and height, keeping at least one texel each way. When
 * both edges are even, integer averages of 2 x 2 blocks give the result directly. Otherwise sample
 * positions and weights are worked out once per column and once per row, then blended channel by
 * channel.
 */
#include "engine/render/mip_chain.h"

#include <algorithm>
#include <cmath>

namespace mp::detail {

namespace {

// Where a destination texel's centre falls between two source texels.
struct Tap {
  int a, b;
  float wb;  ///< weight of b; a takes the rest
};

void taps(int from, int to, std::vector<Tap>& out) {
  out.resize(size_t(to));
  float scale = float(from) / float(to);
  for (int i = 0; i < to; ++i) {
    // From 5 texels to 2 the scale is 2.5, so texel 0 samples u = 0.75: a quarter of source 0,
    // three quarters of source 1.
    float u = (float(i) + 0.5f) * scale - 0.5f;  // in source texels, centres at whole numbers
    float f = std::floor(u);
    int a = int(f);
    float w = u - f;
    // Clamping repeats the border texel, so an edge of length 1 reads index 0 twice.
    out[size_t(i)] = {std::clamp(a, 0, from - 1), std::clamp(a + 1, 0, from - 1), w};
  }
}

}  // namespace

void halveRgba8(const uint8_t* src, int w, int h, std::vector<uint8_t>& dst) {
  int dw = std::max(1, w / 2), dh = std::max(1, h / 2);
  dst.resize(size_t(dw) * size_t(dh) * 4);
  const size_t stride = size_t(w) * 4;
  if (w % 2 == 0 && h % 2 == 0) {  // the common case: plain 2 x 2 averages
    for (int y = 0; y < dh; ++y) {
      const uint8_t* r0 = src + size_t(2 * y) * stride;
      const uint8_t* r1 = r0 + stride;
      uint8_t* out = dst.data() + size_t(y) * size_t(dw) * 4;
      for (int x = 0; x < dw * 4; ++x) {
        // x = 5 gives c = 1 and k = 9: green averages bytes 9 and 13 of both rows, and the added 2
        // rounds to nearest.
        int c = x & 3, k = (x >> 2) * 8 + c;
        out[x] = uint8_t((r0[k] + r0[k + 4] + r1[k] + r1[k + 4] + 2) >> 2);
      }
    }
    return;
  }
  static thread_local std::vector<Tap> tx, ty;
  taps(w, dw, tx);
  taps(h, dh, ty);
  for (int y = 0; y < dh; ++y) {
    const Tap& v = ty[size_t(y)];
    const uint8_t* ra = src + size_t(v.a) * stride;
    const uint8_t* rb = src + size_t(v.b) * stride;
    uint8_t* out = dst.data() + size_t(y) * size_t(dw) * 4;
    for (int x = 0; x < dw; ++x) {
      const Tap& u = tx[size_t(x)];
      for (int c = 0; c < 4; ++c) {
        float top = float(ra[u.a * 4 + c]) * (1 - u.wb) + float(ra[u.b * 4 + c]) * u.wb;
        float bottom = float(rb[u.a * 4 + c]) * (1 - u.wb) + float(rb[u.b * 4 + c]) * u.wb;
        out[x * 4 + c] = uint8_t(std::lround(top * (1 - v.wb) + bottom * v.wb));
      }
    }
  }
}

}  // namespace mp::detail
