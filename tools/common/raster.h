#pragma once
// Pictures the content tools write: PNG bytes from 8-bit pixels. The
// compression level is part of the bytes, so each tool keeps the one its
// committed pictures were written with.

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

/// PNG bytes of a `w` x `h` picture of `channels` (1 grey .. 4 RGBA) 8-bit channels a pixel, rows from the top.
/// Throws when the picture does not fit its size.
std::string pngBytes(int w, int h, int channels, const std::vector<uint8_t>& px, int compression = 8);

}  // namespace tools
