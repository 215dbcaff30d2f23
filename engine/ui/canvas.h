#pragma once
// A canvas: the root of a user-interface tree drawn over the screen. Its
// rectangle is the screen divided by the scale factor; with ScaleWithScreenSize
// the factor follows the screen against a reference resolution (geometric blend
// of the width and height ratios by matchWidthOrHeight, or with Expand the
// smaller ratio, so the reference rectangle always fits inside the screen and
// widgets anchored to its edges and corners keep on screen and apart at every
// shape from tall portrait to wide landscape). Canvases draw in
// sortingOrder (higher on top), then in creation order; inside one, children
// draw after (over) their parents and later siblings over earlier ones.
// Only screen-space overlay canvases exist; a nested canvas acts as a panel
// with its own sorting order when overrideSorting is set.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace mp {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
/// How ScaleWithScreenSize matches the screen: blend width and height, Expand
/// (the whole reference fits: the canvas is at least the reference both ways),
/// Shrink (the canvas is at most the reference both ways).
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  bool overrideSorting = false;  ///< nested canvases: use sortingOrder instead of the parent's
  CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
  Vec2 referenceResolution{800, 600};  ///< pixels, each > 0
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;         ///< 0 = follow width, 1 = height, 0..1
  float constantScaleFactor = 1;        ///< ConstantPixelSize scale, > 0

  /// Screen pixels per canvas unit now.
  float scaleFactor() const;
  /// Canvas size in canvas units (the screen over the scale factor).
  Vec2 size() const;
  bool isRootCanvas() const;
  /// The sorting order that applies (a nested canvas without override: its root's).
  int effectiveSortingOrder() const;

  /// Brings the layout of every live canvas up to date.
  static void forceUpdateCanvases();
  /// Live canvases in draw order (root canvases only).
  static std::vector<Canvas*> rootCanvasesInOrder();
  /// The same into `out` (cleared first), so a caller's list keeps its capacity.
  static void rootCanvasesInOrder(std::vector<Canvas*>& out);

  void onEnable() override;
  void onDisable() override;
  /// Writes this root canvas's screen placement and its tree's layout.
  void updateLayout();

 private:
  uint64_t order_ = 0;
};

}  // namespace mp
