#pragma once
// A second placement for an element, used while the screen is taller than
// wide: its RectTransform fields, a uniform scale (so a whole panel can be
// drawn larger without touching the canvas other panels share) and, for a
// grid, its column count. A scaled element whose anchors span its parent
// still covers that span on screen (its contents are drawn larger). The landscape placement is what the RectTransform
// holds when layout first sees this component; layout swaps between the two
// whenever the orientation changes, so a live turn re-applies either.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace mp {

class RectTransform;

class PortraitPlacement : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  float scale = 1;          ///< uniform local scale in portrait, > 0
  int gridColumns = -1;     ///< a grid's constraintCount in portrait; < 0 keeps it
  bool keepRect = false;    ///< keep the landscape RectTransform fields: only scale and columns change

  /// Puts `rt` (this object's) in the placement for the current screen.
  void apply(RectTransform& rt);
  static bool isPortrait();

 private:
  struct Placement {
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    float scale;
    int gridColumns;
  };
  Placement landscape_{};
  bool haveLandscape_ = false;
  bool portraitApplied_ = false;
};

}  // namespace mp
