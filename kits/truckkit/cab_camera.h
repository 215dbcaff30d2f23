#pragma once
// A camera rig of the kit for the view from the driver's seat: it sits at
// `seat` in the target's own axes (x right, y up, z forward, metres) and looks
// along the target, `pitch` degrees down, rolling and pitching with it, so the
// cab stays still around the driver and the road moves through the
// windscreen. It follows without smoothing: a trailing cab view would slide
// the eye out through the cab's walls. Without a target it takes the scene
// object tagged "Player" when one appears.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace mp {

class CabCamera : public Behaviour {
 public:
  Ref<SceneObject> target;
  std::string targetTag = "Player";
  Vec3 seat{-0.6f, 2.0f, 3.3f};  ///< the driver's eye in the target's own axes, metres
  float pitch = 4;               ///< degrees the view looks down from the target's forward

  void lateUpdate() override;
  static void registerType();
};

}  // namespace mp
