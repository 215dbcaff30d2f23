#pragma once
// A texture: RGBA8 pixels kept on the CPU (so headless runs and tests can read
// them) and uploaded to the GPU on first draw. Row 0 is the bottom row. An
// alpha-only texture (a glyph atlas) keeps one byte a pixel, here and on the
// GPU, and reads as white with that alpha.
// A loaded image is checked (readable, a known format, a sane size) when it
// loads, but its pixels are decoded the first time they are asked for (drawn,
// read or written), so a headless run that draws nothing decodes nothing.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gpu_tag.h"

namespace mp {

enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { Repeat, Clamp };
enum class TextureFormat { Rgba8, Alpha8 };

class Texture {
 public:
  Texture(int width, int height, Color fill = Color(1, 1, 1, 1));
  /// An alpha-only texture, every pixel transparent.
  Texture(int width, int height, TextureFormat format);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  /// Loads a PNG (the only image format read); throws std::runtime_error naming
  /// the file and the reason. The pixels are decoded on first use; an image that
  /// fails then logs an error naming the file and reads as magenta.
  /// Images wider or taller than this (pixels) are refused when they load: an
  /// image that claims 16000 x 16000 would decode to a gigabyte.
  static constexpr int kMaxSide = 4096;
  static std::shared_ptr<Texture> load(const std::string& path);
  /// A 1 x 1 white texture shared by everything drawn without one.
  static const std::shared_ptr<Texture>& white();

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  /// Bytes a pixel takes in pixels(): 4, or 1 for an alpha-only texture.
  int bytesPerPixel() const { return format_ == TextureFormat::Alpha8 ? 1 : 4; }
  const std::string& sourcePath() const { return path_; }
  /// Pixel (x, y), x and y clamped to the texture.
  Color pixel(int x, int y) const;
  void setPixel(int x, int y, Color c);
  std::vector<uint8_t>& pixels() {
    decode();
    return pixels_;
  }
  const std::vector<uint8_t>& pixels() const {
    decode();
    return pixels_;
  }
  /// Decodes now, and throws std::runtime_error naming the file and the reason
  /// if the image is damaged (the content check; play draws it magenta).
  void verify() const;
  /// Whether the pixels are in memory yet (a loaded image decodes on first use).
  bool decoded() const { return decoded_; }
  /// Call after writing pixels() directly, so the GPU copy is refreshed.
  void markChanged() { ++version_; }
  uint32_t version() const { return version_; }

  TextureFilter filter = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::Repeat;
  mutable detail::GpuTag gpu;

 private:
  Texture(int width, int height, std::vector<uint8_t> encoded);
  void decode() const {
    if (!decoded_) std::call_once(decodeOnce_, [this] { decodeNow(); });
  }
  void decodeNow() const;

  int width_, height_;
  TextureFormat format_ = TextureFormat::Rgba8;
  mutable std::vector<uint8_t> pixels_;
  mutable std::vector<uint8_t> encoded_;  ///< the file's bytes until decoded
  mutable std::string decodeError_;       ///< why decoding failed, if it did
  mutable std::once_flag decodeOnce_;
  mutable std::atomic<bool> decoded_{true};
  std::string path_;
  uint32_t version_ = 1;
};

}  // namespace mp
