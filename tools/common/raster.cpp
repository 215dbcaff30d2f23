/*
 * Checks a pixel buffer against its stated size and encodes it as PNG in memory through
 * stb_image_write, whose implementation is compiled privately into this source.
 */
#include "tools/common/raster.h"

#include <algorithm>
#include <stdexcept>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tools {

std::string pngBytes(int w, int h, int channels, const std::vector<uint8_t>& px, int compression) {
  // The sign tests come first, so no negative size is converted to size_t. A 2 x 2 RGBA picture
  // needs exactly 16 bytes.
  if (w <= 0 || h <= 0 || channels < 1 || channels > 4 || px.size() != size_t(w) * size_t(h) * size_t(channels))
    throw std::invalid_argument("a " + std::to_string(w) + " x " + std::to_string(h) + " picture of " + std::to_string(channels) +
                                " channels needs " + std::to_string(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * size_t(std::max(channels, 0))) +
                                " bytes, not " + std::to_string(px.size()));
  // The level is a global of the encoder, so it is set before each encode.
  stbi_write_png_compression_level = compression;
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size)); },
      &out, w, h, channels, px.data(), w * channels);
  if (out.empty()) throw std::runtime_error("the PNG encoder failed");
  return out;
}

}  // namespace tools
