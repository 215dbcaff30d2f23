#pragma once
// Base of the interactive widgets: interactable, and a colour-tint look on its
// target graphic (normal, pressed while a pointer is held on it, disabled).
// Tints change at once, without a fade.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"

namespace mp {

class Selectable : public Behaviour, public PointerHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  ///< empty: the graphic on the same object
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  /// Interactable and live.
  bool isInteractable() const { return interactable && isActiveAndEnabled(); }
  void setInteractable(bool on);
  /// A pointer is held down on it.
  bool isPressed() const { return pressedBy_ != 0; }
  /// The tint its look gives the target graphic now.
  Color currentTint() const;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  bool handlesPointer(PointerEventKind k) const override { return k == PointerEventKind::Down || k == PointerEventKind::Up; }
  void onPointerDown(const PointerEventData&) override;
  void onPointerUp(const PointerEventData&) override;

 protected:
  void updateLook();

 private:
  uint32_t pressedBy_ = 0;  ///< bit per pointer id 0..31
};

}  // namespace mp
