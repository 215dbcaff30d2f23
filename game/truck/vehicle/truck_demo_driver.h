#pragma once
// The truck levels' demo driver, for `--demo` and the tests that prove every
// level can be finished. It drives the player's truck through the real
// controls: the keyboard axes and the Space key that a player's keys feed, so
// TruckInput or InputSystem (whichever fits the truck) hands them on. Its
// brain is the autodrive kit's RouteFollower on the active level's TruckRoute.
// After a finish it waits, then plays the next level with the next truck;
// after a fuel-out it tries the same level again.
// Idle unless the run is a demo.

#include <optional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "kits/autodrive/route_follower.h"

namespace game {

class FinishTrigger;
class ItemManager;

/// The line a level's road follows, from its start to beyond its finish.
class TruckRoute : public mp::Behaviour {
 public:
  std::vector<mp::Vec3> waypoints;  ///< world points, m
  static void registerType();

  /// A point of the centre line and the road's way there.
  struct RoadPoint {
    mp::Vec3 point{0};             ///< on the centre line, its height taken along the route
    mp::Vec3 along{0, 0, 1};       ///< unit heading of the road there, level
    float distance = 0;            ///< from the asked point, on the ground plane, m
  };
  /// The point of the centre line nearest `at` on the ground plane; none for a route of under two points.
  std::optional<RoadPoint> nearest(mp::Vec3 at) const;
};

class TruckDemoDriver : public mp::Behaviour {
 public:
  /// Seconds of game time shown on the finish panel before the next level starts.
  float nextLevelDelay = 5;
  float cruiseSpeed = 13;  ///< m/s

  void start() override;
  void update() override;
  static void registerType();

 private:
  mp::Routine NextLevel(bool advance);
  bool setUp();
  mp::RouteFollower follower_;
  mp::Ref<mp::SceneObject> truck_;
  mp::Ref<FinishTrigger> finish_;
  mp::Ref<ItemManager> manager_;
  bool ready_ = false;
  bool finished_ = false;
  bool braking_ = false;
};

}  // namespace game
