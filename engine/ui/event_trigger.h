#pragma once
// Pointer events of an element as widget events: hold-to-act touch buttons use
// pointerDown / pointerUp, drag zones use beginDrag / drag / endDrag. It takes
// every pointer event (so a parent scroll view does not). lastEvent() holds the
// pointer data of the latest one (position, movement since the previous event).

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/ui/pointer_event.h"

namespace mp {

class EventTrigger : public Behaviour, public PointerHandler {
 public:
  Event<> pointerDown;
  Event<> pointerUp;
  Event<> pointerClick;
  Event<> beginDrag;
  Event<> drag;
  Event<> endDrag;

  const PointerEventData& lastEvent() const { return last_; }
  /// A pointer is held down on it.
  bool held() const { return held_ != 0; }

  bool handlesPointer(PointerEventKind) const override { return true; }
  void onPointerDown(const PointerEventData& e) override { fire(e, pointerDown, +1); }
  void onPointerUp(const PointerEventData& e) override { fire(e, pointerUp, -1); }
  void onPointerClick(const PointerEventData& e) override { fire(e, pointerClick, 0); }
  void onBeginDrag(const PointerEventData& e) override { fire(e, beginDrag, 0); }
  void onDrag(const PointerEventData& e) override { fire(e, drag, 0); }
  void onEndDrag(const PointerEventData& e) override { fire(e, endDrag, 0); }
  void onDisable() override { held_ = 0; }

 private:
  void fire(const PointerEventData& e, Event<>& ev, int hold) {
    if (!isActiveAndEnabled()) return;
    last_ = e;
    uint32_t bit = 1u << (uint32_t(e.pointerId) & 31u);
    if (hold > 0) held_ |= bit;
    if (hold < 0) held_ &= ~bit;
    ev.invoke();
  }
  PointerEventData last_;
  uint32_t held_ = 0;
};

}  // namespace mp
