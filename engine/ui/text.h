#pragma once
// A text label in the element's rectangle. Lines wrap at the rectangle's width
// unless horizontalOverflow is Overflow; lines below the rectangle are dropped
// unless verticalOverflow is Overflow.

#include <string>

#include "engine/core/assets.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_anchor.h"

namespace mp {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
 public:
  Text() { color = Color(0.196f, 0.196f, 0.196f, 1); }

  std::string text;
  int fontSize = 14;  ///< canvas units, Font::kMinSize..Font::kMaxSize
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1;  ///< times the font's line height
  AssetRef<Font> font;    ///< empty: the default font

  void setText(std::string t) { text = std::move(t); }
  /// The font drawn with (this one's, else the default; may be nullptr).
  Font* usedFont() const;
  /// Layout in the element's local rectangle (lines that do not fit dropped when truncating).
  TextLayout layout(float pixelsPerUnit = 1) const;
  /// The same into `out`, reusing its lists.
  void layout(TextLayout& out, float pixelsPerUnit = 1) const;
  /// Width of the text on one line, canvas units.
  float preferredWidth() const;
  void draw(detail::UiPaint& paint) override;

 private:
  TextLayout drawn_;  ///< draw's scratch, so a steady frame allocates nothing
};

}  // namespace mp
