#pragma once
// The kit's on-screen steering wheel: a UI element the player turns by dragging
// around its centre. The turn is held to +-maximumSteeringAngle; let go, it
// springs back to the centre at releaseSpeed. angle() / maximumSteeringAngle
// is the steer value, -1 (left) to 1 (right). An optional knob element rides
// on the rim, so the player sees how far the wheel is turned.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/ui/pointer_event.h"

namespace mp {

class RectTransform;

class SteeringWheel : public Behaviour, public PointerHandler {
 public:
  float maximumSteeringAngle = 200;  ///< degrees either way, > 0
  float releaseSpeed = 300;          ///< degrees per second back to the centre (real time)
  Ref<RectTransform> knob;           ///< optional marker on the rim
  float knobRadius = 60;             ///< pixels from the centre

  /// Degrees, positive clockwise (steering right).
  float angle() const { return angle_; }
  bool held() const { return held_; }
  /// Turns the wheel by code (replays, tests); held to the maximum.
  void setAngle(float degrees);

  bool handlesPointer(PointerEventKind k) const override;
  bool useDragThreshold() const override { return false; }
  void onPointerDown(const PointerEventData& e) override;
  void onPointerUp(const PointerEventData& e) override;
  void onDrag(const PointerEventData& e) override;
  void onEndDrag(const PointerEventData& e) override { onPointerUp(e); }
  void onDisable() override;
  void update() override;
  static void registerType();

 private:
  /// Screen angle of a point about the element's centre, degrees counter-clockwise.
  bool pointerAngle(Vec2 screen, float& out) const;
  void placeKnob();
  float angle_ = 0;
  float lastPointer_ = 0;
  bool held_ = false;
};

}  // namespace mp
