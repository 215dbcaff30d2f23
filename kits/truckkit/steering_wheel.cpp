/*
 * Adds up the pointer's turning about the element's centre into an angle, and unwinds it to zero
 * after release. A press only records a reference, and each drag adds the change since the last
 * one, so the wheel does not jump to the finger and can turn past half a circle. held_ decides
 * whether drags or update() move the angle.
 */
#include "kits/truckkit/steering_wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace mp {

void SteeringWheel::registerType() {
  TypeRegistry::global()
      .add<SteeringWheel>("SteeringWheel")
      .field("maximumSteeringAngle", &SteeringWheel::maximumSteeringAngle)
      .field("releaseSpeed", &SteeringWheel::releaseSpeed)
      .field("knob", &SteeringWheel::knob)
      .field("knobRadius", &SteeringWheel::knobRadius)
      .runtime("angle", &SteeringWheel::angle_)
      .op("SetAngle", &SteeringWheel::setAngle);
}

bool SteeringWheel::handlesPointer(PointerEventKind k) const {
  return k == PointerEventKind::Down || k == PointerEventKind::Up || k == PointerEventKind::BeginDrag ||
         k == PointerEventKind::Drag || k == PointerEventKind::EndDrag;
}

void SteeringWheel::setAngle(float degrees) {
  // A limit of at least 1 keeps the lower bound of clamp() below the upper one, which clamp()
  // requires.
  float limit = std::max(maximumSteeringAngle, 1.0f);
  angle_ = std::clamp(degrees, -limit, limit);
  placeKnob();
}

bool SteeringWheel::pointerAngle(Vec2 screen, float& out) const {
  Rect r;
  if (!screenRectOf(object(), r)) return false;
  Vec2 d = screen - r.center();
  if (glm::length(d) < 1.0f) return false;  // at the hub the angle means nothing
  out = glm::degrees(std::atan2(d.y, d.x));
  return true;
}

void SteeringWheel::onPointerDown(const PointerEventData& e) {
  // A press on the hub has no angle, so straight up serves as the reference.
  if (!pointerAngle(e.position, lastPointer_)) lastPointer_ = 90;
  held_ = true;
}

void SteeringWheel::onDrag(const PointerEventData& e) {
  if (!held_) return;
  float now;
  if (!pointerAngle(e.position, now)) return;
  // The pointer angle wraps at 180 degrees: going from 179 to -179 gives -358, which the loops
  // turn into 2.
  float delta = now - lastPointer_;
  while (delta > 180) delta -= 360;
  while (delta < -180) delta += 360;
  lastPointer_ = now;
  setAngle(angle_ - delta);  // screen angles grow counter-clockwise; steering right is clockwise
}

void SteeringWheel::onPointerUp(const PointerEventData&) { held_ = false; }

void SteeringWheel::onDisable() {
  held_ = false;
  angle_ = 0;
}

void SteeringWheel::update() {
  if (held_ || angle_ == 0) return;
  float step = releaseSpeed * Time::unscaledDeltaTime();
  // Stops at exactly zero, which the test above relies on: with 3 degrees left, a step of 6 ends
  // at 0, not -3.
  angle_ = angle_ > 0 ? std::max(0.0f, angle_ - step) : std::min(0.0f, angle_ + step);
  placeKnob();
}

void SteeringWheel::placeKnob() {
  RectTransform* k = knob.get();
  if (!k) return;
  // Turned 90 degrees clockwise, a is 0 and the knob sits at (knobRadius, 0).
  float a = glm::radians(90.0f - angle_);  // straight up at rest
  k->anchoredPosition = {knobRadius * std::cos(a), knobRadius * std::sin(a)};
}

}  // namespace mp
