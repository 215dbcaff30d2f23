/*
 * Places the camera from the target's pose in lateUpdate(), after the frame's ordinary updates.
 * The cab and overhead views are rigid and return early; the remaining view follows with a lag,
 * and placed_ tells it whether there is an earlier position to ease from.
 */
#include "game/bus/play/bus_camera.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace game {

void BusCamera::registerType() {
  mp::TypeRegistry::global()
      .add<BusCamera>("BusCamera")
      .field("target", &BusCamera::target)
      .field("view", &BusCamera::view)
      .field("distance", &BusCamera::distance)
      .field("height", &BusCamera::height)
      .field("lookHeight", &BusCamera::lookHeight)
      .field("damping", &BusCamera::damping)
      .field("cabSeat", &BusCamera::cabSeat)
      .field("topHeight", &BusCamera::topHeight)
      .op("NextView", &BusCamera::NextView);
}

void BusCamera::NextView() {
  // A negative view counts as 0, so the next one is 1; the last view wraps to 0.
  view = (std::max(0, view) + 1) % ViewCount;
  // Makes the following view jump to its place instead of gliding out of the cab or down from
  // above.
  placed_ = false;
}

void BusCamera::lateUpdate() {
  if (mp::Input::getKeyDown(mp::Key::C)) NextView();
  if (!target) target = engine().findWithTag("Player");
  mp::SceneObject* bus = target.get();
  if (!bus) return;
  mp::SceneObject& cam = object();
  mp::Vec3 p = bus->position();
  mp::Vec3 fwd = bus->forward();
  fwd.y = 0;
  // A bus pointing straight up or down has no horizontal heading, and normalising a zero vector
  // would give NaN.
  if (glm::length(fwd) < 1e-3f) fwd = mp::kForward;
  fwd = glm::normalize(fwd);
  switch (view) {
    case Cab:
      cam.setWorldPose(bus->transformPoint(cabSeat), bus->rotation());
      return;
    case TopDown: {
      // Straight down, the bus's heading up the screen.
      cam.setWorldPose(p + mp::Vec3(0, topHeight, 0), glm::quatLookAtLH(mp::Vec3(0, -1, 0), fwd));
      return;
    }
    default: {
      mp::Vec3 want = p - fwd * distance + mp::Vec3(0, height, 0);
      // Exponential catch-up, frame-rate independent; unscaled so a paused level still frames the bus.
      float dt = mp::Time::unscaledDeltaTime();
      // With damping 5 and a 0.02 s frame, k is 1 - exp(-0.1), about 0.095, so the camera covers a
      // tenth of the gap. The first placement uses 1 and lands exactly.
      float k = placed_ ? 1.0f - std::exp(-damping * dt) : 1.0f;
      mp::Vec3 at = glm::mix(cam.position(), want, k);
      placed_ = true;
      mp::Vec3 look = p + mp::Vec3(0, lookHeight, 0) - at;
      cam.setWorldPose(at, glm::quatLookAtLH(glm::normalize(look), mp::kUp));
    }
  }
}

}  // namespace game
