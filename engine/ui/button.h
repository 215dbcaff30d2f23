#pragma once
// A button: a click (press and release on it, not cancelled by a drag) invokes
// onClick while it is interactable.

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace mp {

class Button : public Selectable {
 public:
  Event<> onClick;

  /// Clicks from code: invokes onClick when interactable.
  void press();

  bool handlesPointer(PointerEventKind k) const override {
    return k == PointerEventKind::Click || Selectable::handlesPointer(k);
  }
  void onPointerClick(const PointerEventData&) override { press(); }
};

}  // namespace mp
