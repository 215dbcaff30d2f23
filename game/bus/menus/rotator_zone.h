#pragma once
// The garage's drag zone: dragging across it turns the bus on show about the
// world's vertical axis by -(Mouse X x roateSpeed x dt) degrees a frame, and
// `PointerDown` holds while a finger or button is down on it, which stops the
// turntable. The first zone created is `instance`.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/ui/pointer_event.h"

namespace game {

class RotatorZone : public mp::Behaviour, public mp::PointerHandler {
 public:
  mp::Ref<mp::SceneObject> currentObject;
  float roateSpeed = 500;
  bool PointerDown = false;

  static inline mp::Ref<RotatorZone> instance;

  void awake() override;
  void onDisable() override { PointerDown = false; }
  bool handlesPointer(mp::PointerEventKind k) const override;
  bool useDragThreshold() const override { return false; }
  void onPointerDown(const mp::PointerEventData&) override { PointerDown = true; }
  void onPointerUp(const mp::PointerEventData&) override { PointerDown = false; }
  void onDrag(const mp::PointerEventData&) override;
  static void registerType();

 private:
  long lastTurnFrame_ = -1;  ///< one turn a frame, however many moves the frame brought
};

/// The turntable under the bus on show: turns its object by rotateAngle x speed
/// degrees a second about its own axes, except while the drag zone is held.
class Rotator : public mp::Behaviour {
 public:
  mp::Vec3 rotateAngle{0, 1, 0};  ///< degrees per second per unit of speed, about x, y, z
  float speed = 50;

  void update() override;
  static void registerType();
};

}  // namespace game
