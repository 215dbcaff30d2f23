#include "engine/render/texture.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace mp {

namespace detail {
namespace {
uint64_t gContextSerial = 0;
}
uint64_t currentContextSerial() { return gContextSerial; }
void setCurrentContextSerial(uint64_t serial) { gContextSerial = serial; }
}  // namespace detail

namespace {
uint8_t toByte(float f) { return uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture::Texture(int width, int height, Color fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(size_t(width_) * size_t(height_) * 4) {
  uint8_t px[4] = {toByte(fill.r), toByte(fill.g), toByte(fill.b), toByte(fill.a)};
  for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
}

Texture::Texture(int width, int height, const uint8_t* rgba)
    : width_(width), height_(height), pixels_(rgba, rgba + size_t(width) * size_t(height) * 4) {}

Texture::~Texture() {
  if (gpu.id && gpu.context && gpu.context == detail::currentContextSerial()) glDeleteTextures(1, &gpu.id);
}

std::shared_ptr<Texture> Texture::load(const std::string& path) {
  int w = 0, h = 0, n = 0;
  stbi_set_flip_vertically_on_load(1);  // row 0 at the bottom, as GL samples it
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    throw std::runtime_error("texture \"" + path + "\": " + (why ? why : "cannot be read"));
  }
  // Straight from the decoder: no white fill to overwrite first.
  std::shared_ptr<Texture> t(new Texture(w, h, data));
  stbi_image_free(data);
  t->path_ = path;
  return t;
}

const std::shared_ptr<Texture>& Texture::white() {
  static auto t = std::make_shared<Texture>(1, 1);
  return t;
}

Color Texture::pixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

void Texture::setPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  p[0] = toByte(c.r);
  p[1] = toByte(c.g);
  p[2] = toByte(c.b);
  p[3] = toByte(c.a);
  ++version_;
}

}  // namespace mp
