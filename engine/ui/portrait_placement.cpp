/*
 * Swaps an element between its landscape and portrait fields when the orientation differs from the
 * one last applied.
 */
#include "engine/ui/portrait_placement.h"

#include "engine/core/scene_object.h"
#include "engine/render/screen.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace mp {

bool PortraitPlacement::isPortrait() { return Screen::height() > Screen::width(); }

void PortraitPlacement::apply(RectTransform& rt) {
  const bool portrait = isPortrait();
  // portraitApplied_ starts false, so nothing is touched or captured until the first portrait
  // layout.
  if (portrait == portraitApplied_) return;
  auto* grid = object().getComponent<GridLayoutGroup>();
  if (!haveLandscape_) {
    // Captured before the first overwrite; -1 marks a missing grid.
    landscape_ = {rt.anchorMin, rt.anchorMax, rt.pivot, rt.anchoredPosition, rt.sizeDelta, object().localScale().x,
                  grid ? grid->constraintCount : -1};
    haveLandscape_ = true;
  }
  Placement want = landscape_;
  if (portrait) {
    if (!keepRect) want = {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, 1, -1};
    want.scale = scale > 0 ? scale : 1.0f;
    want.gridColumns = gridColumns;
  }
  rt.anchorMin = want.anchorMin;
  rt.anchorMax = want.anchorMax;
  rt.pivot = want.pivot;
  rt.anchoredPosition = want.anchoredPosition;
  rt.sizeDelta = want.sizeDelta;
  object().setLocalScale(Vec3(want.scale));
  // Inverse of the scale: 2 gives 0.5, so a spanning element keeps its on-screen extent.
  rt.spanScale = portrait ? 1 / want.scale : 1.0f;
  if (grid && want.gridColumns >= 0) grid->constraintCount = want.gridColumns;
  portraitApplied_ = portrait;
}

}  // namespace mp
