#pragma once
// The immediate label pass: Behaviour::onGui calls Gui::label, and the labels
// are drawn over everything at the end of that frame's render. Rectangles are in
// screen pixels with the origin at the top-left corner and y growing downwards,
// as immediate-mode labels are laid out. Headless frames keep the labels too, so
// tests can read what would be drawn.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rect.h"
#include "engine/ui/text_anchor.h"

namespace mp {

struct GuiStyle {
  int fontSize = 13;  ///< pixels, Font::kMinSize..Font::kMaxSize; 0 = 13
  TextAnchor alignment = TextAnchor::UpperLeft;
  Color color{1, 1, 1, 1};
  bool wordWrap = false;
};

struct GuiLabel {
  Rect rect;  ///< top-left origin, pixels
  std::string text;
  GuiStyle style;
};

class Gui {
 public:
  static void label(const Rect& rect, std::string text, const GuiStyle& style = {});
  /// Labels of the current frame's pass, in call order.
  static const std::vector<GuiLabel>& labels();
  static void clear();
};

}  // namespace mp
