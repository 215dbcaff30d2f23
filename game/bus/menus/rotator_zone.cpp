/*
 * Turns one object by dragging and another by itself. The two behaviours meet only through
 * RotatorZone::instance: Rotator::update() reads its PointerDown and pauses while it is set, and
 * turns without pause when there is no zone.
 */
#include "game/bus/menus/rotator_zone.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace game {

using namespace mp;

void RotatorZone::registerType() {
  TypeRegistry::global()
      .add<RotatorZone>("RotatorZone")
      .field("currentObject", &RotatorZone::currentObject)
      .field("roateSpeed", &RotatorZone::roateSpeed)
      .runtime("PointerDown", &RotatorZone::PointerDown);
}

void RotatorZone::awake() {
  if (!instance) instance = this;
}

bool RotatorZone::handlesPointer(PointerEventKind k) const {
  return k == PointerEventKind::Down || k == PointerEventKind::Up || k == PointerEventKind::BeginDrag ||
         k == PointerEventKind::Drag || k == PointerEventKind::EndDrag;
}

void RotatorZone::onDrag(const PointerEventData&) {
  SceneObject* o = currentObject.get();
  // The axis value belongs to the frame, not to one event, so three drag events in a frame would
  // otherwise turn the object three times as far.
  if (!o || lastTurnFrame_ == Time::frameCount()) return;
  lastTurnFrame_ = Time::frameCount();
  // With an axis of 0.5, speed 500 and a 0.02 s frame, this is a turn of -5 degrees.
  o->rotate(Vec3(0, -(Input::getAxis("Mouse X") * roateSpeed * Time::deltaTime()), 0), true);
}

void Rotator::registerType() {
  TypeRegistry::global()
      .add<Rotator>("Rotator")
      .field("rotateAngle", &Rotator::rotateAngle)
      .field("speed", &Rotator::speed);
}

void Rotator::update() {
  if (RotatorZone* zone = RotatorZone::instance.get(); zone && zone->PointerDown) return;
  object().rotate(rotateAngle * speed * Time::deltaTime(), false);
}

}  // namespace game
