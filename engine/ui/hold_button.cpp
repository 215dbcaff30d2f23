/*
 * Merges pointer presses and presses from code into one held state, firing events only when that
 * state changes.
 */
#include "engine/ui/hold_button.h"

namespace mp {

void HoldButton::update() {
  refresh();  // an interactable switched off while held lets go here
  if (held_) whileHeld.invoke();
}

void HoldButton::onDisable() {
  Selectable::onDisable();
  codeHeld_ = false;
  refresh();
}

void HoldButton::onPointerDown(const PointerEventData& e) {
  Selectable::onPointerDown(e);
  refresh();
}

void HoldButton::onPointerUp(const PointerEventData& e) {
  Selectable::onPointerUp(e);
  refresh();
}

void HoldButton::pressDown() {
  if (!isInteractable()) return;
  codeHeld_ = true;
  refresh();
}

void HoldButton::releaseUp() {
  codeHeld_ = false;
  refresh();
}

void HoldButton::refresh() {
  // Forgetting the code press here keeps it from coming back when interactable is switched on
  // again.
  if (!interactable) codeHeld_ = false;
  bool now = (isPressed() || codeHeld_) && interactable;
  if (now == held_) return;
  // Stored before the event, so handlers calling held() see the new state.
  held_ = now;
  if (held_) onPress.invoke();
  else onRelease.invoke();
}

}  // namespace mp
