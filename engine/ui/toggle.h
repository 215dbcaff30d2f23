#pragma once
// A toggle: a click flips isOn. Every change of isOn, from a click or from code
// through setIsOn, invokes onValueChanged with the new value; setting the value
// it already has does nothing. The `graphic` (a check mark) is shown while on.

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace mp {

class Toggle : public Selectable {
 public:
  bool isOn = true;
  Ref<Graphic> graphic;
  Event<bool> onValueChanged;

  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);
  void toggle() { setIsOn(!isOn); }

  void awake() override;
  bool handlesPointer(PointerEventKind k) const override {
    return k == PointerEventKind::Click || Selectable::handlesPointer(k);
  }
  void onPointerClick(const PointerEventData&) override;

 private:
  void showGraphic();
};

}  // namespace mp
