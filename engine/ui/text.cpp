/*
 * Turns a label's string into glyph quads in its font and paints them in the graphic's colour.
 * draw() goes through the same layout() that callers can use themselves, passing the object's
 * world scale as pixels per unit.
 */
#include "engine/ui/text.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_paint.h"

namespace mp {

Font* Text::usedFont() const { return font.ptr ? font.ptr.get() : Font::defaultFont().get(); }

TextLayout Text::layout(float pixelsPerUnit) const {
  TextLayout l;
  layout(l, pixelsPerUnit);
  return l;
}

void Text::layout(TextLayout& l, float pixelsPerUnit) const {
  Font* f = usedFont();
  RectTransform* rt = rectTransform();
  // A reused layout still holds the previous text's glyphs, so it is emptied here; draw() takes
  // the null atlas as nothing to paint.
  if (!f || !rt) {
    l.glyphs.clear();
    l.lines.clear();
    l.size = Vec2(0);
    l.atlas.reset();
    return;
  }
  Rect box = rt->rect();
  float size = float(std::clamp(fontSize, Font::kMinSize, Font::kMaxSize));
  f->layout(l, text, size, box, alignment, horizontalOverflow == HorizontalWrapMode::Wrap, lineSpacing, pixelsPerUnit);
  // The test uses the glyph's middle: with box.y 0 and height 10, a glyph at y -6 goes and one at
  // -4 stays.
  if (verticalOverflow == VerticalWrapMode::Truncate) {
    // Glyphs of lines that stick out below the box are dropped.
    std::erase_if(l.glyphs, [&](const GlyphQuad& g) { return g.rect.y + g.rect.height * 0.5f < box.y; });
  }
}

float Text::preferredWidth() const {
  Font* f = usedFont();
  return f ? f->measure(text, float(std::clamp(fontSize, Font::kMinSize, Font::kMaxSize))) : 0.0f;
}

void Text::draw(detail::UiPaint& paint) {
  if (text.empty()) return;
  RectTransform* rt = rectTransform();
  if (!rt) return;
  // Screen pixels per unit: the canvas scale is part of the object's scale.
  float ppu = std::abs(object().lossyScale().x);
  TextLayout& l = drawn_;
  layout(l, ppu);
  if (!l.atlas) return;
  Color col = drawColor();
  for (auto& g : l.glyphs) {
    Vec2 q[4];
    corners(g.rect, q);
    detail::paintQuad(paint, l.atlas, q, g.uv, col);
  }
}

}  // namespace mp
