/*
 * Holds texture pixels on the CPU and turns PNG files into them in two stages. load reads the
 * file, checks its header and size and keeps the encoded bytes; the first access to the pixels
 * then runs decodeNow once, which fills pixels_ and frees those bytes. Textures built from a size
 * and a fill or format have their pixels at once. The context serial kept here tells owners of GL
 * objects whether theirs belong to the current context.
 */
#include "engine/render/texture.h"

#include "engine/render/gl.h"
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/core/input_file.h"
#include "engine/core/log.h"

namespace mp {

namespace detail {
namespace {
// Zero stands for no current context, which is why the destructors test their stored serial for
// non-zero before comparing.
uint64_t gContextSerial = 0;
}
uint64_t currentContextSerial() { return gContextSerial; }
void setCurrentContextSerial(uint64_t serial) { gContextSerial = serial; }
}  // namespace detail

namespace {
// Adding 0.5 rounds to nearest instead of truncating: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t toByte(float f) { return uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture::Texture(int width, int height, Color fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(size_t(width_) * size_t(height_) * 4) {
  uint8_t px[4] = {toByte(fill.r), toByte(fill.g), toByte(fill.b), toByte(fill.a)};
  for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
}

// format_ is declared before pixels_, so it is already set when bytesPerPixel() sizes the buffer.
Texture::Texture(int width, int height, TextureFormat format)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), format_(format),
      pixels_(size_t(width_) * size_t(height_) * size_t(bytesPerPixel())) {}

Texture::~Texture() {
  if (gpu.id && gpu.context && gpu.context == detail::currentContextSerial()) glDeleteTextures(1, &gpu.id);
}

Texture::Texture(int width, int height, std::vector<uint8_t> encoded)
    : width_(width), height_(height), encoded_(std::move(encoded)), decoded_(false) {}

std::shared_ptr<Texture> Texture::load(const std::string& path) {
  auto fail = [&](const std::string& why) { throw std::runtime_error("texture \"" + path + "\": " + why); };
  std::vector<uint8_t> bytes;
  try {
    std::string file = readInputFile(path);
    bytes.assign(file.begin(), file.end());
  } catch (const InputFileError& e) {
    fail(e.what());
  }
  int w = 0, h = 0, n = 0;
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kPngSignature, 8) != 0) fail("not a PNG image");
  // This reads only the image's header, giving the size without decoding the pixels.
  if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n)) {
    const char* why = stbi_failure_reason();
    fail(why ? why : "not an image");
  }
  // The limit stb_image applies when it decodes, checked here so the load fails instead.
  if (w <= 0 || h <= 0 || size_t(w) * size_t(h) * 4 > size_t(std::numeric_limits<int>::max())) fail("too large");
  // At the largest size allowed, 4096 x 4096 at 4 bytes a pixel, the decoded image takes 64 MiB.
  if (w > kMaxSide || h > kMaxSide)
    fail(std::to_string(w) + " x " + std::to_string(h) + " pixels, more than the largest image (" + std::to_string(kMaxSide) +
         " x " + std::to_string(kMaxSide) + ")");
  auto t = std::shared_ptr<Texture>(new Texture(w, h, std::move(bytes)));
  t->path_ = path;
  return t;
}

void Texture::decodeNow() const {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever channels the file has, so the row and buffer sizes below
  // hold for every image.
  stbi_uc* data = stbi_load_from_memory(encoded_.data(), int(encoded_.size()), &w, &h, &n, 4);
  size_t bytes = size_t(width_) * size_t(height_) * 4;
  if (data && w == width_ && h == height_) {
    // Row 0 at the bottom, as GL samples it. Flipped here rather than by the
    // decoder's flag, which is process-wide and would turn every later decode.
    size_t row = size_t(width_) * 4;
    pixels_.resize(bytes);
    for (size_t y = 0; y < size_t(height_); ++y)
      std::memcpy(&pixels_[(size_t(height_) - 1 - y) * row], data + y * row, row);
  } else {
    // A failed image still gets a buffer of its full size, so readers can index it as usual.
    pixels_.resize(bytes);
    const char* why = data ? "its size changed" : stbi_failure_reason();
    decodeError_ = why ? why : "unknown reason";
    Log::errorf("texture \"{}\": the image cannot be decoded ({}); drawn magenta", path_, why ? why : "unknown reason");
    for (size_t i = 0; i < pixels_.size(); i += 4) {
      pixels_[i] = pixels_[i + 2] = pixels_[i + 3] = 255;
      pixels_[i + 1] = 0;
    }
  }
  stbi_image_free(data);
  // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
  std::vector<uint8_t>().swap(encoded_);
  // Set last, because decode() skips the once_flag when it sees true, and another thread may then
  // read pixels_ straight away.
  decoded_ = true;
}

void Texture::verify() const {
  decode();
  if (!decodeError_.empty())
    throw std::runtime_error("texture \"" + path_ + "\": the image cannot be decoded (" + decodeError_ + ")");
}

const std::shared_ptr<Texture>& Texture::white() {
  static auto t = std::make_shared<Texture>(1, 1);
  return t;
}

Color Texture::pixel(int x, int y) const {
  decode();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // Rows are stored one after another: in a texture 4 wide, pixel (2, 1) is number 1 * 4 + 2 = 6,
  // at byte 24 in RGBA.
  size_t at = size_t(y) * size_t(width_) + size_t(x);
  if (format_ == TextureFormat::Alpha8) return Color(1, 1, 1, pixels_[at] / 255.0f);
  const uint8_t* p = &pixels_[at * 4];
  return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

void Texture::setPixel(int x, int y, Color c) {
  // A write outside the texture is dropped, where pixel() clamps, and it returns before it can
  // cause a decode.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  decode();
  size_t at = size_t(y) * size_t(width_) + size_t(x);
  if (format_ == TextureFormat::Alpha8) {
    pixels_[at] = toByte(c.a);
    ++version_;
    return;
  }
  uint8_t* p = &pixels_[at * 4];
  p[0] = toByte(c.r);
  p[1] = toByte(c.g);
  p[2] = toByte(c.b);
  p[3] = toByte(c.a);
  ++version_;
}

}  // namespace mp
