#pragma once
// The on-screen controls of the bus levels, one group per mobile controller
// type, all in the level HUD's canvas. MobileControls shows the group of the
// current type while the main controller type is mobile (none otherwise) and
// writes what the player holds into TouchInput every frame.
//
//   arrows      hold-to-steer buttons on the left, pedals on the right
//   gyro        tilt (acceleration x) steers past a neutral zone, same pedals
//   wheel       TouchSteeringWheel dragged round and springing back, same pedals
//   joystick    TouchJoystick: x steers, y forward drives and back brakes
// The pedals (gas, brake, handbrake) are one group shared by the first three.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/ui/pointer_event.h"
#include "kits/buscar/drive_input.h"

namespace mp {
class EventTrigger;
}

namespace mp::buscar {

/// A steering wheel turned by dragging round its centre; springs back when let go.
class TouchSteeringWheel : public Behaviour, public PointerHandler {
 public:
  float maxAngle = 270;     ///< degrees of wheel turn for full lock
  float returnSpeed = 540;  ///< degrees per second back to centre when released

  /// -1 (full left) .. 1 (full right).
  float value() const { return angle_ / (maxAngle > 0 ? maxAngle : 1); }
  float angle() const { return angle_; }
  bool held() const { return held_; }

  bool handlesPointer(PointerEventKind) const override { return true; }
  bool useDragThreshold() const override { return false; }
  void onPointerDown(const PointerEventData& e) override;
  void onPointerUp(const PointerEventData&) override { held_ = false; }
  void onDrag(const PointerEventData& e) override;
  void onEndDrag(const PointerEventData&) override { held_ = false; }
  void onDisable() override;
  void update() override;
  static void registerType();

 private:
  float pointerAngle(Vec2 screen);
  float angle_ = 0;       ///< degrees, positive clockwise (steers right)
  float lastPointer_ = 0; ///< degrees, screen angle of the pointer at the last event
  bool held_ = false;
};

/// A stick: a knob (`knob`) dragged within `radius` canvas units of the centre.
class TouchJoystick : public Behaviour, public PointerHandler {
 public:
  Ref<SceneObject> knob;
  float radius = 80;  ///< canvas units the knob may travel

  Vec2 value() const { return value_; }
  bool handlesPointer(PointerEventKind) const override { return true; }
  bool useDragThreshold() const override { return false; }
  void onPointerDown(const PointerEventData& e) override { follow(e.position); }
  void onDrag(const PointerEventData& e) override { follow(e.position); }
  void onPointerUp(const PointerEventData&) override { centre(); }
  void onEndDrag(const PointerEventData&) override { centre(); }
  void onDisable() override { centre(); }
  static void registerType();

 private:
  void follow(Vec2 screen);
  void centre();
  Vec2 value_{0};
};

class MobileControls : public Behaviour {
 public:
  Ref<SceneObject> arrowControls;
  Ref<SceneObject> pedalControls;
  Ref<SceneObject> wheelControls;
  Ref<SceneObject> joystickControls;
  Ref<SceneObject> gyroHint;
  Ref<EventTrigger> steerLeft;
  Ref<EventTrigger> steerRight;
  Ref<EventTrigger> gasPedal;
  Ref<EventTrigger> brakePedal;
  Ref<EventTrigger> handbrakeButton;
  Ref<TouchSteeringWheel> steeringWheel;
  Ref<TouchJoystick> joystick;
  float gyroNeutralZone = 0.08f;  ///< tilt (in g along x) that steers nothing
  float gyroFullTilt = 0.45f;     ///< tilt that steers to full lock

  /// The input the controls give now (also written to TouchInput each frame).
  DriveInput read() const;
  void update() override;
  void onDisable() override;
  static void registerType();

 private:
  void showGroups();
};

}  // namespace mp::buscar
