#pragma once
// TruckRighting: a truck that ends up on its side or its roof is set back on
// its wheels after `delay` seconds, on the road: at the nearest point of the
// level's TruckRoute (heading along it), or where it lies when the level has
// no route, `drop` metres above the ground and at rest. A truck that tips
// over loses time, not the level.
//
// Hooks: every physics step it measures how long the body has been over
// (its up axis below kOverUp); at `delay` it rights the truck once and
// starts counting again.
// Known limits: a hitched trailer is not moved with the truck.

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace game {

class TruckRighting : public mp::Behaviour {
 public:
  /// The body's up axis below this height (cos of the lean from upright) counts as over.
  static constexpr float kOverUp = 0.5f;
  /// Height of the truck's object origin above the ground it stands on, m.
  static constexpr float kRideHeight = 1.05f;

  float delay = 3;    ///< seconds over before the truck is righted
  float drop = 0.3f;  ///< metres above its ride height it is set down from

  /// Righted so far (runtime).
  int timesRighted = 0;

  void fixedUpdate() override;
  static void registerType();

 private:
  /// Where and which way the righted truck stands: the road, or here.
  void place(mp::Vec3& position, mp::Vec3& heading) const;
  float overSeconds_ = 0;
};

}  // namespace game
