#pragma once
// Mipmap levels made on the CPU (internal to engine/render). Software GL makes
// them by drawing each level with a filtering pass, which compiles a pipeline
// for every shape of level it meets: tens of milliseconds per texture at the
// first frame. These are the levels that pass draws, at a fraction of the cost.

#include <cstdint>
#include <vector>

namespace mp::detail {

/// The next smaller level of an RGBA8 image of w x h texels: max(1, w / 2) by
/// max(1, h / 2), each texel the bilinear sample of `src` at its centre (so an
/// even edge averages pairs, an odd one weighs three texels). `dst` is resized.
void halveRgba8(const uint8_t* src, int w, int h, std::vector<uint8_t>& dst);

}  // namespace mp::detail
