/*
 * Turns touches and device tilt into one DriveInput per frame. The steering wheel and the joystick
 * keep their own state from pointer events, and MobileControls::read() combines the active one
 * with the pedals as the settings ask. update() publishes the result in TouchInput::current, where
 * the car controller's player input picks it up in its physics steps.
 */
#include "kits/buscar/mobile_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/rect_transform.h"
#include "kits/buscar/controller_settings.h"

namespace mp::buscar {

namespace {
void show(const Ref<SceneObject>& r, bool on) {
  if (SceneObject* o = r.get(); o && o->activeSelf() != on) o->setActive(on);
}
// An empty, hidden or disabled button counts as released, whatever its trigger last recorded.
bool holding(const Ref<EventTrigger>& r) {
  EventTrigger* t = r.get();
  return t && t->isActiveAndEnabled() && t->held();
}
/// Screen centre of a widget's rectangle.
Vec2 screenCentre(SceneObject& o) {
  auto* rt = o.getComponent<RectTransform>();
  return rt ? rt->screenRect().center() : Vec2(0);
}
}  // namespace

// --- steering wheel --------------------------------------------------------------

void TouchSteeringWheel::registerType() {
  TypeRegistry::global()
      .add<TouchSteeringWheel>("TouchSteeringWheel")
      .field("maxAngle", &TouchSteeringWheel::maxAngle)
      .field("returnSpeed", &TouchSteeringWheel::returnSpeed);
}

float TouchSteeringWheel::pointerAngle(Vec2 screen) {
  Vec2 d = screen - screenCentre(object());
  return glm::degrees(std::atan2(d.y, d.x));
}

// Only records where the finger landed, so grabbing the rim at any point does not make the wheel
// jump.
void TouchSteeringWheel::onPointerDown(const PointerEventData& e) {
  held_ = true;
  lastPointer_ = pointerAngle(e.position);
}

void TouchSteeringWheel::onDrag(const PointerEventData& e) {
  held_ = true;
  float a = pointerAngle(e.position);
  // Summing small deltas lets the wheel turn beyond half a turn. From 170 to -170 degrees the raw
  // delta is -340, corrected to +20, so angle_ falls by 20.
  float delta = a - lastPointer_;
  // Across the +-180 seam the shorter way round is the one the finger went.
  if (delta > 180) delta -= 360;
  if (delta < -180) delta += 360;
  // Moves on even when angle_ is at its limit, so turning past the lock is dropped and dragging
  // back acts at once.
  lastPointer_ = a;
  // Screen angles grow anticlockwise; turning clockwise steers right.
  angle_ = std::clamp(angle_ - delta, -maxAngle, maxAngle);
}

// Drops the hold too, so a wheel hidden in mid-drag comes back centred and free.
void TouchSteeringWheel::onDisable() {
  held_ = false;
  angle_ = 0;
  object().setLocalEulerAngles({0, 0, 0});
}

void TouchSteeringWheel::update() {
  if (!held_) {
    // Unscaled time lets the wheel spring back even when game time is slowed or stopped. At 540
    // degrees per second full lock takes half a second, and the max and min stop it at 0 without
    // overshoot.
    float step = returnSpeed * Time::unscaledDeltaTime();
    angle_ = angle_ > 0 ? std::max(0.0f, angle_ - step) : std::min(0.0f, angle_ + step);
  }
  // The picture turns with the wheel: clockwise is a negative angle about Z.
  object().setLocalEulerAngles({0, 0, -angle_});
}

// --- joystick --------------------------------------------------------------------

void TouchJoystick::registerType() {
  TypeRegistry::global()
      .add<TouchJoystick>("TouchJoystick")
      .field("knob", &TouchJoystick::knob)
      .field("radius", &TouchJoystick::radius);
}

void TouchJoystick::follow(Vec2 screen) {
  auto* rt = getComponent<RectTransform>();
  if (!rt || radius <= 0) return;
  Vec2 local = rt->screenToLocal(screen);
  float len = glm::length(local);
  // Shortens the vector but keeps its direction: with radius 80, (120, 160) becomes (48, 64) and
  // the value (0.6, 0.8).
  if (len > radius) local *= radius / len;
  value_ = local / radius;
  if (SceneObject* k = knob.get())
    if (auto* krt = k->getComponent<RectTransform>()) krt->anchoredPosition = local;
}

// Release, end of drag and disabling all lead here; running it twice changes nothing.
void TouchJoystick::centre() {
  value_ = Vec2(0);
  if (SceneObject* k = knob.get())
    if (auto* krt = k->getComponent<RectTransform>()) krt->anchoredPosition = Vec2(0);
}

// --- the control groups ----------------------------------------------------------

void MobileControls::registerType() {
  TypeRegistry::global()
      .add<MobileControls>("MobileControls")
      .field("arrowControls", &MobileControls::arrowControls)
      .field("pedalControls", &MobileControls::pedalControls)
      .field("wheelControls", &MobileControls::wheelControls)
      .field("joystickControls", &MobileControls::joystickControls)
      .field("gyroHint", &MobileControls::gyroHint)
      .field("steerLeft", &MobileControls::steerLeft)
      .field("steerRight", &MobileControls::steerRight)
      .field("gasPedal", &MobileControls::gasPedal)
      .field("brakePedal", &MobileControls::brakePedal)
      .field("handbrakeButton", &MobileControls::handbrakeButton)
      .field("steeringWheel", &MobileControls::steeringWheel)
      .field("joystick", &MobileControls::joystick)
      .field("gyroNeutralZone", &MobileControls::gyroNeutralZone)
      .field("gyroFullTilt", &MobileControls::gyroFullTilt);
}

// Compares the settings anew on each call, so a changed controller type swaps the groups at the
// next update.
void MobileControls::showGroups() {
  bool mobile = ControllerSettings::mainControllerType == MainControllerType::Mobile;
  auto type = ControllerSettings::mobileControllerType;
  show(arrowControls, mobile && type == MobileControllerType::TouchScreen);
  show(gyroHint, mobile && type == MobileControllerType::Gyro);
  show(wheelControls, mobile && type == MobileControllerType::SteeringWheel);
  show(joystickControls, mobile && type == MobileControllerType::Joystick);
  show(pedalControls, mobile && type != MobileControllerType::Joystick);
}

DriveInput MobileControls::read() const {
  DriveInput in;
  if (ControllerSettings::mainControllerType != MainControllerType::Mobile) return in;
  switch (ControllerSettings::mobileControllerType) {
    case MobileControllerType::TouchScreen:
      // Holding both arrows cancels out to straight ahead.
      in.steer = (holding(steerRight) ? 1.0f : 0.0f) - (holding(steerLeft) ? 1.0f : 0.0f);
      break;
    case MobileControllerType::Gyro: {
      float tilt = Input::acceleration().x;
      // Measuring from the edge of the neutral zone makes steering start at 0 without a jump. With
      // the defaults a tilt of 0.265 is 0.185 past it, over a span of 0.37, which steers 0.5.
      float past = std::max(0.0f, std::abs(tilt) - gyroNeutralZone);
      // The floor keeps the divisor positive when the full tilt is set at or below the neutral
      // zone.
      float span = std::max(0.01f, gyroFullTilt - gyroNeutralZone);
      in.steer = std::copysign(std::min(1.0f, past / span), tilt);
      break;
    }
    case MobileControllerType::SteeringWheel:
      if (auto* w = steeringWheel.get()) in.steer = w->value();
      break;
    case MobileControllerType::Joystick:
      if (auto* j = joystick.get()) {
        Vec2 v = j->value();
        in.steer = v.x;
        // Back brakes while rolling forward and reverses from standstill (as the throttle does).
        in.throttle = v.y;
      }
      // Leaves before the pedals are read, as their group is hidden for the joystick; the
      // handbrake therefore stays off.
      return in;
  }
  if (holding(gasPedal)) in.throttle += 1;
  // The brake pedal is negative throttle, not in.brake, so the car brakes while rolling forward
  // and reverses once nearly at rest. Both pedals together give 0.
  if (holding(brakePedal)) in.throttle -= 1;
  in.handbrake = holding(handbrakeButton);
  return in;
}

void MobileControls::update() {
  showGroups();
  // Replaces the whole input, so a released control falls back to neutral at the next frame.
  TouchInput::current = read();
}

// The shared input is static and outlives this object; without the clear, a pedal held at that
// moment would stay pressed for the car.
void MobileControls::onDisable() { TouchInput::clear(); }

}  // namespace mp::buscar
