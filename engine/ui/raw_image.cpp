/*
 * Paints the element's rectangle as one quad, turning uvRect's origin and size into two corners,
 * with the white texture when none is set.
 */
#include "engine/ui/raw_image.h"

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_paint.h"

namespace mp {

void RawImage::draw(detail::UiPaint& paint) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  Vec2 c[4];
  corners(r, c);
  Vec4 uv(uvRect.x, uvRect.y, uvRect.x + uvRect.z, uvRect.y + uvRect.w);
  detail::paintQuad(paint, texture.ptr ? texture.ptr : Texture::white(), c, uv, drawColor());
}

}  // namespace mp
