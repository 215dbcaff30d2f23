#pragma once
// RoadReturn: a truck that leaves the playable area is never lost. On a level's
// root beside its TruckRoute. While the player's truck is upright on the road
// it remembers the nearest point of the road's centre line and the road's
// heading there; once the truck leaves the area (beyond the ground's edge, or
// fallen below it) the screen fades to black, the truck (and a hitched trailer,
// kept where it is behind the truck) is put back at that point, facing along
// the road and at rest, and the screen fades in. The fade runs in real time, so
// the fuel-out slow motion does not drag it out.
//
// Known limits: the area is a square about the level's origin, the ground the
// level tool lays out; a truck stuck inside the area (tipped, in a ditch) is
// the drive's to right, not this.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace mp {
class Image;
}

namespace game {

class RoadReturn : public mp::Behaviour {
 public:
  float areaHalfSize = 185;      ///< m from the level's origin along x and z that is playable ground
  float lowestHeight = -4;       ///< m (world); a truck below this has fallen off the ground
  float roadHalfWidth = 4.5f;    ///< m either side of the route's centre line that is road
  float fadeSeconds = 0.3f;      ///< real seconds of each half of the fade
  mp::Ref<mp::Image> fade;       ///< full-screen black picture, clear until a return
  // Runtime.
  bool returning = false;
  int returns = 0;               ///< returns so far in this scene
  bool remembered = false;       ///< a point on the road is known
  mp::Vec3 roadPoint{0};         ///< where the truck goes back to
  float roadHeading = 0;         ///< degrees about y, 0 = +z

  void update() override;
  static void registerType();

  /// Outside the playable area: beyond its edges or below its ground.
  bool outside(mp::Vec3 at) const;

 private:
  mp::Routine Return();
  void remember(const mp::SceneObject& truck);
  void putBack(mp::SceneObject& truck);
  void setFade(float alpha);
};

}  // namespace game
