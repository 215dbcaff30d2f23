#pragma once
// A sprite: a rectangle of a texture with the pixels-per-unit UI images use.
// Loaded from a PNG as the whole picture.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace mp {

class Sprite {
 public:
  Sprite(std::shared_ptr<Texture> texture);
  Sprite(std::shared_ptr<Texture> texture, Vec4 pixelRect);
  /// Loads a PNG as a sprite; throws std::runtime_error naming the file.
  static std::shared_ptr<Sprite> load(const std::string& path);

  const std::shared_ptr<Texture>& texture() const { return texture_; }
  /// x, y, width, height in texture pixels (y from the bottom).
  Vec4 rect() const { return rect_; }
  /// Texture coordinates of the rectangle: (u0, v0, u1, v1).
  Vec4 uv() const;
  Vec2 size() const { return {rect_.z, rect_.w}; }

 private:
  std::shared_ptr<Texture> texture_;
  Vec4 rect_;
};

}  // namespace mp
