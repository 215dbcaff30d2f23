#pragma once
// Placement of a user-interface element inside its parent's rectangle.
//
// The anchors are fractions of the parent rectangle (anchorMin = anchorMax pins
// a point; different values stretch). The element's size is the anchored span
// plus sizeDelta; its pivot (fractions of its own rectangle) sits at the anchor
// reference point plus anchoredPosition. Units are canvas units: screen pixels
// divided by the canvas scale factor.
//
// rect() is always current. World positions (and so screen rectangles) come
// from the scene object's placement, which layout writes: Canvas::forceUpdateCanvases
// does it for every canvas; the UI system runs it before hit tests and drawing.
// A screen-space canvas maps world units to screen pixels (origin bottom-left).

#include <array>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace mp {

class Canvas;

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  /// The anchored span in this element's own units per parent unit: 1 / its
  /// scale while a PortraitPlacement draws it larger, so a scaled panel still
  /// covers what its anchors span; 1 otherwise. Not stored.
  float spanScale = 1;

  /// The element's rectangle in its own local space (the pivot at the origin).
  Rect rect() const;
  /// The parent's rectangle in the parent's local space; for a root canvas, its
  /// own scaled screen rectangle.
  Rect parentRect() const;
  /// Writes the layout of this element and everything below it into the scene
  /// objects' local placement.
  void applyLayout();

  /// Corners in world space: bottom-left, top-left, top-right, bottom-right
  /// (applies layout first for this element's canvas).
  std::array<Vec3, 4> worldCorners();
  /// Bounding rectangle of the corners on screen, pixels (screen-space canvases).
  Rect screenRect();
  /// Screen point to this element's local space (z of the element's plane).
  Vec2 screenToLocal(Vec2 screen);
  Vec2 localToScreen(Vec2 local);
  /// Whether a screen point lies inside the element (rotation and scale respected).
  bool containsScreenPoint(Vec2 screen);

  /// Sets the size along the anchors so that rect() has this size.
  void setSizeWithCurrentAnchors(Vec2 size);
  /// The canvas this element is drawn on (nearest in the parents), or nullptr.
  Canvas* canvas() const;
  /// Root canvas of this element (the one that owns the screen placement).
  Canvas* rootCanvas() const;
};

}  // namespace mp
