/*
 * Keeps a bit mask of the pointers holding the widget and retints the target graphic whenever that
 * mask or the interactable state is changed through its methods.
 */
#include "engine/ui/selectable.h"

#include "engine/core/scene_object.h"

namespace mp {

namespace {
// Masking keeps the shift below 32, where it is defined; ids 1 and 33 therefore share a bit.
uint32_t bit(int pointerId) { return 1u << (uint32_t(pointerId) & 31u); }
}  // namespace

void Selectable::awake() {
  if (!targetGraphic) targetGraphic = object().getComponent<Graphic>();
  updateLook();
}
void Selectable::onEnable() { updateLook(); }
void Selectable::onDisable() {
  // Forgets held pointers, so the widget does not come back looking pressed.
  pressedBy_ = 0;
  updateLook();
}

void Selectable::setInteractable(bool on) {
  interactable = on;
  if (!on) pressedBy_ = 0;
  updateLook();
}

Color Selectable::currentTint() const {
  if (!interactable) return disabledColor;
  if (isPressed()) return pressedColor;
  return normalColor;
}

void Selectable::updateLook() {
  if (Graphic* g = targetGraphic.get()) g->setTint(currentTint());
}

void Selectable::onPointerDown(const PointerEventData& e) {
  if (!isInteractable()) return;
  pressedBy_ |= bit(e.pointerId);
  updateLook();
}

void Selectable::onPointerUp(const PointerEventData& e) {
  pressedBy_ &= ~bit(e.pointerId);
  updateLook();
}

}  // namespace mp
