#pragma once
// A raw image: a texture over the element's rectangle, through uvRect.

#include "engine/core/assets.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

namespace mp {

class RawImage : public Graphic {
 public:
  AssetRef<Texture> texture;
  Vec4 uvRect{0, 0, 1, 1};  ///< x, y, width, height in texture coordinates

  void setTexture(std::shared_ptr<Texture> t) {
    texture.path.clear();
    texture.ptr = std::move(t);
  }
  void draw(detail::UiPaint& paint) override;
};

}  // namespace mp
