/*
 * Keeps the graphic's enabled state in step with isOn; setIsOn notifies last, so listeners see
 * both already updated.
 */
#include "engine/ui/toggle.h"

#include "engine/core/scene_object.h"

namespace mp {

void Toggle::awake() {
  Selectable::awake();
  showGraphic();
}

void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  showGraphic();
  onValueChanged.invoke(on);
}

// Has no early return, so it also refreshes the graphic after isOn was written directly.
void Toggle::setIsOnWithoutNotify(bool on) {
  isOn = on;
  showGraphic();
}

void Toggle::onPointerClick(const PointerEventData&) {
  if (isInteractable()) setIsOn(!isOn);
}

void Toggle::showGraphic() {
  if (Graphic* g = graphic.get()) g->setEnabled(isOn);
}

}  // namespace mp
