#pragma once
// The route of one level, as the level tool lays it out: the waypoints a bus
// follows from the start to the goal (the last one parks it), with a speed
// limit per leg and the passenger stops on the way. Read by the goal arrow
// and by the automated driver; the level plays the same without it.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace game {

class CahrAnim;

class LevelRoute : public mp::Behaviour {
 public:
  std::vector<mp::Vec3> waypoints;
  /// m/s from waypoint i to the next; missing or < 0: cruise.
  std::vector<float> speeds;
  /// Waypoint indices where the bus stands for the passengers.
  std::vector<int> stopAt;
  /// The passenger stops, in route order.
  std::vector<mp::Ref<CahrAnim>> stops;
  /// The goal the route ends in.
  mp::Ref<mp::SceneObject> goal;

  static void registerType();
};

}  // namespace game
