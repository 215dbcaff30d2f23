/*
 * Pairs a shared texture with a pixel rectangle and turns that rectangle into texture coordinates;
 * a null texture becomes the shared white one.
 */
#include "engine/render/sprite.h"

namespace mp {

Sprite::Sprite(std::shared_ptr<Texture> texture)
    : texture_(texture ? std::move(texture) : Texture::white()),
      rect_(0, 0, float(texture_->width()), float(texture_->height())) {}

Sprite::Sprite(std::shared_ptr<Texture> texture, Vec4 pixelRect)
    : texture_(texture ? std::move(texture) : Texture::white()), rect_(pixelRect) {}

std::shared_ptr<Sprite> Sprite::load(const std::string& path) {
  return std::make_shared<Sprite>(Texture::load(path));
}

// z and w hold width and height: (16, 0, 16, 32) in a 64 x 64 texture gives (0.25, 0, 0.5, 0.5).
Vec4 Sprite::uv() const {
  float w = float(texture_->width()), h = float(texture_->height());
  return {rect_.x / w, rect_.y / h, (rect_.x + rect_.z) / w, (rect_.y + rect_.w) / h};
}

}  // namespace mp
