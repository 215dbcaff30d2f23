#include "kits/autodrive/route_follower.h"

#include <algorithm>
#include <cmath>

namespace mp {

namespace {
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float flatLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }
}  // namespace

void RouteFollower::setRoute(std::vector<Waypoint> route, bool stopAtEnd) {
  route_ = std::move(route);
  if (stopAtEnd && !route_.empty()) route_.back().stop = true;
  next_ = 0;
  waiting_ = false;
  waited_ = 0;
  finished_ = route_.empty();
}

float RouteFollower::distanceToNextStop(const Vec3& pos) const {
  float d = flatLength(route_[next_].position - pos);
  for (size_t i = next_; i < route_.size(); ++i) {
    if (route_[i].stop) return d;
    if (i + 1 < route_.size()) d += flatLength(route_[i + 1].position - route_[i].position);
  }
  return d;
}

RouteFollower::Along RouteFollower::lookAheadPoint(const Vec3& pos, float distance) const {
  // Walk the route from the vehicle through the coming waypoints; never past a
  // stop, so the vehicle aims at the stop itself as it arrives.
  Along a;
  a.limit = route_[next_].speed >= 0 ? route_[next_].speed : settings_.cruiseSpeed;
  Vec3 from = pos;
  float left = distance;
  for (size_t i = next_; i < route_.size(); ++i) {
    Vec3 to = route_[i].position;
    float len = flatLength(to - from);
    if (len >= left || route_[i].stop || i + 1 == route_.size()) {
      a.point = len > 1e-4f && len >= left ? from + (to - from) * (left / len) : to;
      if (route_[i].stop || i + 1 == route_.size()) {
        // Past the stop the pursuit point would swing round; extend straight on.
        if (len < left && i > 0) {
          Vec3 dir = flat(to - route_[i - 1].position);
          float dl = flatLength(dir);
          if (dl > 1e-4f) a.point = to + dir * ((left - len) / dl);
        }
      }
      return a;
    }
    left -= len;
    from = to;
    if (route_[i].speed >= 0) a.limit = std::min(a.limit, route_[i].speed);
  }
  a.point = route_.back().position;
  return a;
}

void RouteFollower::advance(const Vec3& pos, float speed, float dt) {
  while (next_ < route_.size()) {
    const Waypoint& w = route_[next_];
    float d = flatLength(w.position - pos);
    if (!w.stop) {
      // Reached, or already beside or behind us relative to the next leg.
      bool passed = d < settings_.passRadius;
      if (!passed && next_ + 1 < route_.size()) {
        Vec3 leg = flat(route_[next_ + 1].position - w.position);
        passed = glm::dot(leg, flat(pos - w.position)) > 0 && d < 3 * settings_.passRadius;
      }
      if (!passed) return;
      ++next_;
      continue;
    }
    if (d > settings_.stopTolerance && !waiting_) {
      // A stop that the vehicle overshot a little still counts once it is at rest.
      bool overshot = next_ > 0 && d < 2.5f * settings_.stopTolerance + 1.0f &&
                      glm::dot(flat(w.position - route_[next_ - 1].position), flat(pos - w.position)) > 0;
      if (!(overshot && std::abs(speed) < settings_.restSpeed)) return;
    }
    if (std::abs(speed) > settings_.restSpeed && !waiting_) return;
    waiting_ = true;
    waited_ += dt;
    if (waited_ < w.wait) return;
    waiting_ = false;
    waited_ = 0;
    if (next_ + 1 == route_.size()) {
      finished_ = true;
      return;
    }
    ++next_;
  }
}

DriveCommand RouteFollower::update(const Vec3& position, const Vec3& forward, float speed, float dt) {
  DriveCommand cmd;
  if (finished_ || route_.empty()) {
    cmd.brake = 1;
    cmd.handbrake = std::abs(speed) < settings_.restSpeed * 4;
    return cmd;
  }
  advance(position, speed, dt);
  if (finished_ || waiting_) {
    cmd.brake = 1;
    cmd.handbrake = true;
    return cmd;
  }

  const Vec3 fwd = glm::normalize(flat(forward) + Vec3(0, 0, 1e-6f));
  const Vec3 right(fwd.z, 0, -fwd.x);
  // A stop just overshot is not worth a loop round: come to rest, and it counts.
  const Waypoint& goal = route_[next_];
  Vec3 toGoal = flat(goal.position - position);
  if (goal.stop && glm::dot(toGoal, fwd) < 0 && flatLength(toGoal) < 2.5f * settings_.stopTolerance + 1.0f) {
    cmd.brake = 1;
    cmd.handbrake = std::abs(speed) < settings_.restSpeed * 4;
    return cmd;
  }
  const float look = settings_.lookAhead + settings_.lookAheadPerSpeed * std::max(speed, 0.0f);
  Along a = lookAheadPoint(position, look);
  Vec3 d = flat(a.point - position);
  float x = glm::dot(d, right), z = glm::dot(d, fwd);
  float l2 = std::max(x * x + z * z, 1e-4f);
  float curvature = 2 * x / l2;
  if (z < 0) curvature = x >= 0 ? 1 / settings_.wheelbase : -1 / settings_.wheelbase;  // target behind: full turn
  float angle = glm::degrees(std::atan(settings_.wheelbase * curvature));
  cmd.steer = std::clamp(angle / settings_.maxSteerAngle, -1.0f, 1.0f);

  float target = a.limit;
  float toStop = distanceToNextStop(position);
  target = std::min(target, std::sqrt(2 * settings_.brakeDeceleration * std::max(toStop - settings_.stopTolerance * 0.5f, 0.0f)));
  if (std::abs(curvature) > 1e-4f) target = std::min(target, std::sqrt(settings_.lateralAcceleration / std::abs(curvature)));
  // Creep the last metre so the vehicle always arrives.
  if (toStop > settings_.stopTolerance * 0.5f) target = std::max(target, std::min(0.8f, a.limit));

  float err = target - speed;
  if (speed < -settings_.restSpeed) {
    cmd.brake = 1;  // rolling back: hold it first
  } else if (err >= 0) {
    cmd.throttle = std::clamp(settings_.speedGain * err + 0.15f, 0.0f, 1.0f);
  } else {
    cmd.brake = std::clamp(-settings_.brakeGain * err, 0.0f, 1.0f);
  }
  if (toStop <= settings_.stopTolerance * 0.5f) {
    cmd.throttle = 0;
    cmd.brake = 1;
  }
  return cmd;
}

}  // namespace mp
