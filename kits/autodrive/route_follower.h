#pragma once
// An automated driver's brain: follows a route of waypoints with pure-pursuit
// steering and a speed controller that plans its stops. It only computes
// commands (steer, throttle, brake, handbrake) from the vehicle's pose and
// speed; the caller feeds them to the vehicle's own controls, so a demo drive
// goes through the same physics and input path a player's does.
//
// Steering (pure pursuit): aim at the point `lookAhead` metres along the route
// ahead of the vehicle. In the vehicle's frame that point is at (x, z) with
// L^2 = x^2 + z^2; the arc through it has curvature k = 2x / L^2, and a
// bicycle model turns on that arc with steer angle atan(wheelbase * k).
//
// Speed: the target is the smallest of the cruise speed, the waypoint's own
// limit, the speed that still stops at the next stop with `brakeDeceleration`
// (v = sqrt(2 a d)), and the corner speed sqrt(lateralAcceleration / k).
// Axes as everywhere: X right, Y up, Z forward; positive steer turns right.

#include <cstddef>
#include <vector>

#include "engine/core/math.h"

namespace mp {

struct Waypoint {
  Vec3 position{0};
  float speed = -1;   ///< m/s limit from here to the next waypoint; < 0: the cruise speed
  bool stop = false;  ///< come to rest here (a bay, a passenger stop) before going on
  float wait = 0;     ///< s to stand still at a stop before going on
};

struct RouteFollowerSettings {
  float wheelbase = 6;            ///< m, front to rear axle
  float maxSteerAngle = 35;       ///< degrees of wheel angle at steer 1
  float lookAhead = 6;            ///< m ahead of the vehicle at rest
  float lookAheadPerSpeed = 0.5;  ///< s: the look-ahead grows by this times the speed
  float cruiseSpeed = 8;          ///< m/s where nothing asks for less
  float brakeDeceleration = 1.5;  ///< m/s^2 planned when slowing for a stop (well inside the brakes)
  float lateralAcceleration = 2;  ///< m/s^2 allowed in corners
  float speedGain = 0.6;          ///< throttle (0..1) per m/s below the target speed
  float brakeGain = 1.0;          ///< brake (0..1) per m/s above the target speed
  float passRadius = 3;           ///< m: a waypoint that is not a stop counts as reached inside this
  float stopTolerance = 0.4;      ///< m: along the route, how close to a stop counts as there
  float restSpeed = 0.15;         ///< m/s below which the vehicle counts as at rest
};

struct DriveCommand {
  float steer = 0;     ///< -1 (full left) .. 1 (full right)
  float throttle = 0;  ///< 0..1 forward drive
  float brake = 0;     ///< 0..1
  bool handbrake = false;
};

class RouteFollower {
 public:
  explicit RouteFollower(RouteFollowerSettings s = {}) : settings_(s) {}

  /// A new route; the vehicle starts towards its first waypoint. `stopAtEnd`
  /// makes the last waypoint a stop (it always is one when the route is a bay).
  void setRoute(std::vector<Waypoint> route, bool stopAtEnd = true);
  /// The next command, from the vehicle's position, its forward direction, its
  /// speed along forward (m/s, negative when rolling back) and the frame time.
  DriveCommand update(const Vec3& position, const Vec3& forward, float speed, float dt);

  /// Reached the end of the route and at rest there (or the route is empty).
  bool finished() const { return finished_; }
  /// Index of the waypoint being driven to.
  size_t current() const { return next_; }
  /// Standing at a stop waypoint, waiting its time out.
  bool waiting() const { return waiting_; }
  const RouteFollowerSettings& settings() const { return settings_; }
  RouteFollowerSettings& settings() { return settings_; }

 private:
  struct Along {
    Vec3 point{0};
    float toStop = 0;  ///< m along the route to the next stop (or the end)
    float limit = 0;   ///< m/s limit of the segment ahead
  };
  Along lookAheadPoint(const Vec3& pos, float distance) const;
  float distanceToNextStop(const Vec3& pos) const;
  void advance(const Vec3& pos, float speed, float dt);

  RouteFollowerSettings settings_;
  std::vector<Waypoint> route_;
  size_t next_ = 0;
  bool waiting_ = false;
  float waited_ = 0;
  bool finished_ = true;
};

}  // namespace mp
