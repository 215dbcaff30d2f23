/*
 * Pins its own object to a seat point carried by the target, recomputing the pose from scratch
 * each late update.
 */
#include "kits/truckkit/cab_camera.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace mp {

void CabCamera::registerType() {
  TypeRegistry::global()
      .add<CabCamera>("CabCamera")
      .field("target", &CabCamera::target)
      .field("targetTag", &CabCamera::targetTag)
      .field("seat", &CabCamera::seat)
      .field("pitch", &CabCamera::pitch);
}

void CabCamera::lateUpdate() {
  SceneObject* t = target.get();
  // The lookup repeats each frame until something is found, then the result is kept.
  if (!t && !targetTag.empty()) target = t = engine().findWithTag(targetTag);
  if (!t) return;
  const Quat r = t->rotation();
  object().setPosition(t->position() + r * seat);
  // Multiplying on the right tilts about the target's own right axis.
  object().setRotation(r * glm::angleAxis(glm::radians(pitch), kRight));
}

}  // namespace mp
