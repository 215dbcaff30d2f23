#pragma once
// A scroll view: dragging moves its content panel inside the viewport (its own
// rectangle unless `viewport` is set). Clamped (and Elastic, which here behaves
// as Clamped: no spring-back animation, no inertia) keeps the content covering
// the viewport. The normalized position is 0 at the content's left/bottom edge
// and 1 at its right/top edge; onValueChanged fires when the content moves.

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/rect.h"
#include "engine/ui/rect_transform.h"

namespace mp {

enum class ScrollMovement { Unrestricted, Elastic, Clamped };

class ScrollRect : public Behaviour, public PointerHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  ScrollMovement movementType = ScrollMovement::Elastic;
  Event<> onValueChanged;

  Vec2 normalizedPosition();
  void setNormalizedPosition(Vec2 p);
  float horizontalNormalizedPosition() { return normalizedPosition().x; }
  float verticalNormalizedPosition() { return normalizedPosition().y; }
  void setHorizontalNormalizedPosition(float x) { setNormalizedPosition({x, normalizedPosition().y}); }
  void setVerticalNormalizedPosition(float y) { setNormalizedPosition({normalizedPosition().x, y}); }
  /// Content and viewport bounds in the viewport's local space.
  Rect contentBounds();
  Rect viewBounds();

  bool handlesPointer(PointerEventKind k) const override {
    return k == PointerEventKind::BeginDrag || k == PointerEventKind::Drag || k == PointerEventKind::EndDrag;
  }
  void onBeginDrag(const PointerEventData& e) override;
  void onDrag(const PointerEventData& e) override;

 private:
  RectTransform* viewRect();
  /// Moves the content by a delta given in viewport space, clamping when asked.
  void moveContent(Vec2 viewDelta);
  Vec2 clampOffset();
  Vec2 dragStartLocal_{0};
  Vec2 contentStart_{0};
};

}  // namespace mp
