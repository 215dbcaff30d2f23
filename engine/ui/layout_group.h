#pragma once
// Layout groups: place the active children of an element in a row, a column or
// a grid, inside the element's rectangle less its padding. They set each
// child's anchors to the element's top-left corner and its anchored position
// (its pivot kept); rows and columns keep each child's own size unless told to
// stretch it across, grids give every child the cell size. With fitWidth or
// fitHeight the element takes the size its children need (content sizing, for
// scroll views). Children without a RectTransform are left alone. Layout runs
// with the rest of the canvas layout (RectTransform::applyLayout).

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/text_anchor.h"

namespace mp {

class RectTransform;

class LayoutGroup : public Component {
 public:
  /// Inner margin, canvas units: left, right, top, bottom.
  Vec4 padding{0, 0, 0, 0};
  /// Where the block of children sits when it is smaller than the room inside.
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool fitWidth = false;   ///< the element's width becomes what the children need
  bool fitHeight = false;  ///< the element's height becomes what the children need

  /// Size the children need, padding included, canvas units.
  virtual Vec2 preferredSize() const = 0;
  /// Sizes the element (when fitting) and places its children.
  void arrange();

 protected:
  /// Places the children inside `inner` (the element's local rectangle less padding, y up).
  virtual void place(float left, float top, float width, float height) = 0;
  /// Active children that take part, in sibling order. Valid until the next
  /// call on this group (the list is kept, so a steady layout allocates nothing).
  const std::vector<RectTransform*>& layoutChildren() const;
  /// The size a child is laid out with (a fitting group's own need, else its rectangle).
  static Vec2 childSize(RectTransform& child);
  /// Puts a child's rectangle with its top-left corner at (x, y) of the element's local space.
  static void put(RectTransform& child, float x, float y, Vec2 size, const RectTransform& parent);
  /// Offset of a block of `block` size inside `room` by childAlignment (x right, y down).
  Vec2 alignOffset(Vec2 room, Vec2 block) const;

 private:
  mutable std::vector<RectTransform*> children_;
};

/// Children side by side, left to right.
class HorizontalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;              ///< canvas units between neighbours
  bool childForceExpandHeight = false;  ///< children take the full inner height
  Vec2 preferredSize() const override;

 protected:
  void place(float left, float top, float width, float height) override;
};

/// Children one under the other, top to bottom.
class VerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = false;  ///< children take the full inner width
  Vec2 preferredSize() const override;

 protected:
  void place(float left, float top, float width, float height) override;
};

/// Children in cells of one size, row by row from the top left.
class GridLayoutGroup : public LayoutGroup {
 public:
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  /// Columns per row; 0 fits as many as the width allows (at least one).
  int constraintCount = 0;
  Vec2 preferredSize() const override;
  /// Columns used for the current width.
  int columns() const;

 protected:
  void place(float left, float top, float width, float height) override;
};

}  // namespace mp
