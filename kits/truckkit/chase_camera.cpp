/*
 * While the camera is on, lateUpdate() turns the frame time into two blend factors, and place()
 * uses them to ease the heading and the position. placed_ ties the calls together: while it is
 * false, the next placement jumps instead of easing.
 */
#include "kits/truckkit/chase_camera.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"

namespace mp {

void ChaseCamera::registerType() {
  TypeRegistry::global()
      .add<ChaseCamera>("ChaseCamera")
      .field("target", &ChaseCamera::target)
      .field("targetTag", &ChaseCamera::targetTag)
      .field("distance", &ChaseCamera::distance)
      .field("height", &ChaseCamera::height)
      .field("lookAhead", &ChaseCamera::lookAhead)
      .field("lookHeight", &ChaseCamera::lookHeight)
      .field("followRate", &ChaseCamera::followRate)
      .field("headingRate", &ChaseCamera::headingRate);
}

SceneObject* ChaseCamera::resolveTarget() {
  if (SceneObject* t = target.get()) return t;
  if (targetTag.empty()) return nullptr;
  SceneObject* t = engine().findWithTag(targetTag);
  target = t;
  // place() reads this flag after the lookup, so the position jumps to a newly found target in the
  // same call.
  placed_ = false;
  return t;
}

void ChaseCamera::snap() { place(1, 1); }

void ChaseCamera::lateUpdate() {
  // A rig whose camera is switched off is not looked through: it takes its place again when switched on.
  if (const Camera* cam = getComponent<Camera>(); cam && !cam->enabled()) {
    placed_ = false;
    return;
  }
  float dt = Time::deltaTime();
  if (!placed_) {
    snap();
    return;
  }
  // The exponential makes the easing independent of the frame rate: at rate 6, one step of 0.1 s
  // closes 45% of the gap, and so do two of 0.05 s.
  place(1 - std::exp(-followRate * dt), 1 - std::exp(-headingRate * dt));
}

void ChaseCamera::place(float positionBlend, float headingBlend) {
  SceneObject* t = resolveTarget();
  if (!t) return;
  Vec3 f = t->forward();
  f.y = 0;
  // A target pointing straight up or down has no flat heading, so the last one is kept.
  if (glm::length(f) > 1e-3f) {
    f = glm::normalize(f);
    // The tiny offset keeps normalize() from a zero vector when the two headings are opposite and
    // blend to nothing.
    heading_ = glm::normalize(glm::mix(heading_, f, headingBlend) + Vec3(1e-6f, 0, 0));
  }
  Vec3 base = t->position();
  Vec3 want = base - heading_ * distance + Vec3(0, height, 0);
  Vec3 p = placed_ ? glm::mix(object().position(), want, positionBlend) : want;
  object().setPosition(p);
  Vec3 aim = base + heading_ * lookAhead + Vec3(0, lookHeight, 0);
  if (glm::length(aim - p) > 1e-3f) object().lookAt(aim);
  placed_ = true;
}

}  // namespace mp
