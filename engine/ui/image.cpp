/*
 * Works out which part of a sprite to show and where, then draws it as one quad. Aspect fitting
 * comes first, so the fill fraction applies to the fitted picture and not to the whole element.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_paint.h"

namespace mp {

void Image::drawnRect(Rect& r, Vec4& uv) const {
  RectTransform* rt = rectTransform();
  r = rt ? rt->rect() : Rect();
  uv = sprite.ptr ? sprite.ptr->uv() : Vec4(0, 0, 1, 1);
  if (preserveAspect && sprite.ptr && sprite.ptr->size().y > 0 && r.height > 0) {
    // A 200x100 sprite in a 100x100 element wants 2, so the height becomes 50 and y moves up by 25
    // to centre it.
    float want = sprite.ptr->size().x / sprite.ptr->size().y;
    if (r.width / r.height > want) {
      float w = r.height * want;
      r.x += (r.width - w) * 0.5f;
      r.width = w;
    } else {
      float h = r.width / want;
      r.y += (r.height - h) * 0.5f;
      r.height = h;
    }
  }
  if (type != ImageType::Filled) return;
  float t = std::clamp(fillAmount, 0.0f, 1.0f);
  if (fillMethod == FillMethod::Horizontal) {
    // Rectangle and texture shrink together, which crops the picture instead of squeezing it.
    float w = r.width * t, du = (uv.z - uv.x) * t;
    if (fillOrigin == 1) {
      r.x += r.width - w;
      uv.x = uv.z - du;
    } else {
      uv.z = uv.x + du;
    }
    r.width = w;
  } else {
    float h = r.height * t, dv = (uv.w - uv.y) * t;
    if (fillOrigin == 1) {
      r.y += r.height - h;
      uv.y = uv.w - dv;
    } else {
      uv.w = uv.y + dv;
    }
    r.height = h;
  }
}

void Image::draw(detail::UiPaint& paint) {
  Rect r;
  Vec4 uv;
  drawnRect(r, uv);
  if (r.width <= 0 || r.height <= 0) return;
  Vec2 c[4];
  corners(r, c);
  detail::paintQuad(paint, sprite.ptr ? sprite.ptr->texture() : Texture::white(), c, uv, drawColor());
}

}  // namespace mp
