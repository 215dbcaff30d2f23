#pragma once
// A touch button that acts while it is held: onPress when the first pointer
// goes down on it, whileHeld on every frame (update) while any pointer holds
// it, onRelease when the last one lifts or the button stops being live. Pedals,
// arrow keys and brake buttons of on-screen controls use it; behaviours may
// also poll held() each frame instead of binding whileHeld.

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace mp {

class HoldButton : public Selectable {
 public:
  Event<> onPress;
  Event<> whileHeld;
  Event<> onRelease;

  /// Held down by at least one pointer (and interactable).
  bool held() const { return held_; }

  void update() override;
  void onDisable() override;
  void onPointerDown(const PointerEventData& e) override;
  void onPointerUp(const PointerEventData& e) override;
  /// Replays and tests: press and release from code, as a finger would.
  void pressDown();
  void releaseUp();

 private:
  void refresh();
  bool held_ = false;
  bool codeHeld_ = false;
};

}  // namespace mp
