/*
 * Gives graphics their final colour and screen corners, and sends their quads to the batch, cut to
 * the mask where one applies. A graphic's draw() computes corners() and passes them with
 * drawColor() to paintQuad().
 */
#include "engine/ui/graphic.h"

#include "engine/core/scene_object.h"
#include "engine/render/sprite_batch.h"
#include "engine/ui/rect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_paint.h"

namespace mp {

Color Graphic::drawColor() const {
  return Color(color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a);
}

RectTransform* Graphic::rectTransform() const { return object().getComponent<RectTransform>(); }

void Graphic::corners(const Rect& r, Vec2 out[4]) const {
  const Mat4& m = object().localToWorld();
  out[0] = Vec2(m * Vec4(r.x, r.y, 0, 1));
  out[1] = Vec2(m * Vec4(r.x + r.width, r.y, 0, 1));
  out[2] = Vec2(m * Vec4(r.x + r.width, r.y + r.height, 0, 1));
  out[3] = Vec2(m * Vec4(r.x, r.y + r.height, 0, 1));
}

namespace detail {

void paintQuad(UiPaint& paint, const std::shared_ptr<Texture>& tex, const Vec2 c[4], Vec4 uv, Color color) {
  if (color.a <= 0) return;
  // The comparison is exact, and only quads that pass it take the clipping path below; others are
  // handed over whole.
  bool axisAligned = c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x;
  if (!paint.clipped || !axisAligned) {
    const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    paint.batch.quad(tex, c, uvs, color);
    return;
  }
  // Clip an axis-aligned quad and its texture coordinates to the mask.
  Rect q = Rect::fromMinMax(glm::min(c[0], c[2]), glm::max(c[0], c[2]));
  Rect clip(paint.clip[0], paint.clip[1], paint.clip[2], paint.clip[3]);
  Rect r = q.intersect(clip);
  if (r.width <= 0 || r.height <= 0 || q.width <= 0 || q.height <= 0) return;
  // fromMinMax loses the direction of the corners, so mirroring is recorded here and undone in the
  // lerps. For a quad spanning x 0 to 100 clipped at 25, the left edge samples u at 0.25, or at
  // 0.75 when mirrored.
  bool flipX = c[0].x > c[2].x, flipY = c[0].y > c[2].y;
  auto lerpU = [&](float x) { float t = (x - q.x) / q.width; if (flipX) t = 1 - t; return uv.x + (uv.z - uv.x) * t; };
  auto lerpV = [&](float y) { float t = (y - q.y) / q.height; if (flipY) t = 1 - t; return uv.y + (uv.w - uv.y) * t; };
  paint.batch.quad(tex, Vec4(r.x, r.y, r.width, r.height),
                   Vec4(lerpU(r.x), lerpV(r.y), lerpU(r.x + r.width), lerpV(r.y + r.height)), color);
}

}  // namespace detail

}  // namespace mp
