#pragma once
// Pointer events as widgets receive them, and the interface of the components
// that take them. The UI system sends each event to the first object, from the
// widget under the pointer up through its parents, with a handler for it.

#include "engine/core/math.h"

namespace mp {

enum class PointerEventKind { Down, Up, Click, BeginDrag, Drag, EndDrag };

struct PointerEventData {
  int pointerId = 0;         ///< 0 = mouse, others = touches
  Vec2 position{0};          ///< screen pixels, origin bottom-left
  Vec2 delta{0};             ///< since the previous event of this pointer
  Vec2 pressPosition{0};     ///< where the pointer went down
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  /// Whether this component takes events of a kind (and so stops the search).
  virtual bool handlesPointer(PointerEventKind kind) const = 0;
  /// False: dragging starts on the first move (sliders), not past the threshold.
  virtual bool useDragThreshold() const { return true; }
  virtual void onPointerDown(const PointerEventData&) {}
  virtual void onPointerUp(const PointerEventData&) {}
  virtual void onPointerClick(const PointerEventData&) {}
  virtual void onBeginDrag(const PointerEventData&) {}
  virtual void onDrag(const PointerEventData&) {}
  virtual void onEndDrag(const PointerEventData&) {}
};

}  // namespace mp
