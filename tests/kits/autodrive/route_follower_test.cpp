// The route follower on a simple bicycle-model vehicle: it keeps to the route,
// stops where asked, waits, and ends at rest on the last waypoint.

#include "kits/autodrive/route_follower.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mp {
namespace {

/// A kinematic bicycle with limited acceleration and braking, stepped at 50 Hz.
struct Bicycle {
  Vec3 pos{0};
  float heading = 0;  // radians about Y; 0 faces +Z, positive turns right (towards +X)
  float speed = 0;
  float wheelbase = 6, maxSteer = 35, accel = 1.2f, decel = 4;

  Vec3 forward() const { return {std::sin(heading), 0, std::cos(heading)}; }
  void step(const DriveCommand& c, float dt) {
    float a = c.throttle * accel - (c.brake + (c.handbrake ? 1.0f : 0.0f)) * decel * (speed > 0 ? 1.0f : 0.0f);
    speed = std::max(0.0f, speed + a * dt);
    heading += speed / wheelbase * std::tan(glm::radians(c.steer * maxSteer)) * dt;
    pos += forward() * speed * dt;
  }
};

float distanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

TEST(RouteFollower, DrivesAnLShapedRouteStopsAtAStopWaitsAndEndsAtRest) {
  std::vector<Waypoint> route = {
      {{0, 0, 40}}, {{0, 0, 80}, -1, true, 2.0f}, {{0, 0, 120}}, {{40, 0, 120}}, {{80, 0, 120}}};
  RouteFollower f;
  f.setRoute(route);
  Bicycle b;
  const float dt = 0.02f;
  float worst = 0, waitedAtStop = 0, nearestToStop = 1e9f;
  int steps = 0;
  for (; steps < 50 * 240 && !f.finished(); ++steps) {
    DriveCommand c = f.update(b.pos, b.forward(), b.speed, dt);
    b.step(c, dt);
    float off = std::min({distanceToSegment(b.pos, {0, 0, 0}, {0, 0, 120}),
                          distanceToSegment(b.pos, {0, 0, 120}, {80, 0, 120})});
    worst = std::max(worst, off);
    if (f.waiting() && f.current() == 1) {
      waitedAtStop += dt;
      nearestToStop = std::min(nearestToStop, glm::length(b.pos - route[1].position));
    }
  }
  ASSERT_TRUE(f.finished()) << "at " << b.pos.x << "," << b.pos.z << " after " << steps * dt << " s";
  EXPECT_LT(glm::length(b.pos - route.back().position), 1.0f);
  EXPECT_LT(b.speed, 0.2f);
  EXPECT_GE(waitedAtStop, 2.0f - 1e-3f);
  EXPECT_LT(nearestToStop, 1.0f);
  EXPECT_LT(worst, 4.0f) << "the 90-degree corner is cut by less than a lane";
}

TEST(RouteFollower, SteersTowardsTheSideOfTheTargetAndBrakesWhenTooFast) {
  struct Case {
    Vec3 target;
    float speed;
    float steerSign;
    bool brakes;
  } cases[] = {
      {{20, 0, 20}, 2, 1, false},    // ahead on the right
      {{-20, 0, 20}, 2, -1, false},  // ahead on the left
      {{0, 0, 30}, 30, 0, true},     // straight on, far too fast for the stop
  };
  for (const Case& c : cases) {
    RouteFollower f;
    f.setRoute({{c.target}});
    DriveCommand cmd = f.update({0, 0, 0}, {0, 0, 1}, c.speed, 0.02f);
    if (c.steerSign == 0) EXPECT_NEAR(cmd.steer, 0, 1e-3f);
    else EXPECT_GT(cmd.steer * c.steerSign, 0.1f);
    EXPECT_EQ(cmd.brake > 0, c.brakes);
    EXPECT_EQ(cmd.throttle > 0, !c.brakes);
  }
}

TEST(RouteFollower, AnEmptyRouteIsFinishedAndHolds) {
  RouteFollower f;
  f.setRoute({});
  EXPECT_TRUE(f.finished());
  DriveCommand c = f.update({0, 0, 0}, {0, 0, 1}, 0, 0.02f);
  EXPECT_EQ(c.throttle, 0);
  EXPECT_EQ(c.brake, 1);
}

}  // namespace
}  // namespace mp
