#pragma once
// A texture: RGBA8 pixels kept on the CPU (so headless runs and tests can read
// them) and uploaded to the GPU on first draw. Row 0 is the bottom row.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gpu_tag.h"

namespace mp {

enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { Repeat, Clamp };

class Texture {
 public:
  Texture(int width, int height, Color fill = Color(1, 1, 1, 1));
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  /// Loads a PNG (or any format stb_image reads); throws std::runtime_error naming the file and the reason.
  static std::shared_ptr<Texture> load(const std::string& path);
  /// A 1 x 1 white texture shared by everything drawn without one.
  static const std::shared_ptr<Texture>& white();

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& sourcePath() const { return path_; }
  /// Pixel (x, y), x and y clamped to the texture.
  Color pixel(int x, int y) const;
  void setPixel(int x, int y, Color c);
  std::vector<uint8_t>& pixels() { return pixels_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  /// Call after writing pixels() directly, so the GPU copy is refreshed.
  void markChanged() { ++version_; }
  uint32_t version() const { return version_; }

  TextureFilter filter = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::Repeat;
  mutable detail::GpuTag gpu;

 private:
  Texture(int width, int height, const uint8_t* rgba);
  int width_, height_;
  std::vector<uint8_t> pixels_;
  std::string path_;
  uint32_t version_ = 1;
};

}  // namespace mp
