#pragma once
// A camera rig of the kit that follows a vehicle: it sits `distance` behind and
// `height` above the target along the target's heading (flattened, so slopes
// do not tip the view) and looks at a point `lookAhead` in front of it.
// Position and heading follow with exponential smoothing (rates per second), so
// the view trails the vehicle through turns instead of snapping. A negative
// distance puts the camera in front of the target's centre (a cab view).
// Without a target it takes the scene object tagged "Player" when one appears.
// While the rig's own camera is switched off it stands still, and it snaps into
// place when switched on again.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace mp {

class ChaseCamera : public Behaviour {
 public:
  Ref<SceneObject> target;
  std::string targetTag = "Player";
  float distance = 9;         ///< metres behind the target
  float height = 3.6f;        ///< metres above it
  float lookAhead = 4;        ///< metres in front of the target the camera aims at
  float lookHeight = 1.2f;    ///< metres above the target the camera aims at
  float followRate = 6;       ///< 1/s: how fast the position catches up
  float headingRate = 3;      ///< 1/s: how fast the heading catches up

  /// Puts the camera where it wants to be at once (first frame, teleports).
  void snap();
  void lateUpdate() override;
  static void registerType();

 protected:
  /// The target, found by tag when the field is empty; nullptr when there is none yet.
  SceneObject* resolveTarget();

 private:
  void place(float positionBlend, float headingBlend);
  Vec3 heading_{0, 0, 1};
  bool placed_ = false;
};

}  // namespace mp
