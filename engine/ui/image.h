#pragma once
// An image: a sprite (or plain colour) stretched over the element's rectangle;
// Filled images show the fraction fillAmount of it, horizontally or vertically.

#include "engine/core/assets.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace mp {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical };

class Image : public Graphic {
 public:
  AssetRef<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;       ///< 0 = left or bottom, 1 = right or top
  float fillAmount = 1;     ///< 0..1 (values outside are clamped when drawn)
  bool preserveAspect = false;

  void setSprite(std::shared_ptr<Sprite> s) {
    sprite.path.clear();
    sprite.ptr = std::move(s);
  }
  /// The local rectangle drawn and its texture coordinates, after fill and aspect.
  void drawnRect(Rect& local, Vec4& uv) const;
  void draw(detail::UiPaint& paint) override;
};

}  // namespace mp
