// What every level has, along its route: cone gates, boom barriers, coins,
// the parking bay, passenger stops, and the demo driver's plan of the route.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/levelgen/levelgen.h"

namespace levelgen {

V2 Route::at(double d, V2* direction, size_t* leg) const {
  d = std::clamp(d, 0.0, length());
  size_t i = 0;
  while (i + 1 < segments() && cum[i + 1] < d) ++i;
  if (direction) *direction = dir(i);
  if (leg) *leg = i;
  return p[i] + dir(i) * (d - cum[i]);
}

double Route::distance(V2 q, double* along) const {
  double best = 1e18, bestS = 0;
  for (size_t i = 0; i < segments(); ++i) {
    V2 d = dir(i);
    double t = std::clamp(dot(q - p[i], d), 0.0, segLen(i));
    double dd = len(q - (p[i] + d * t));
    if (dd < best) best = dd, bestS = cum[i] + t;
  }
  if (along) *along = bestS;
  return best;
}

// --- what every level has: gates, coins, the bay, passenger stops ---------------------

void addGates(LevelBuild& b) {
  int n = 0;
  for (const Gate& g : b.d->gates) {
    V2 dir;
    V2 c = b.route.at(g.at, &dir);
    V2 r = rightOf(dir);
    for (double along : {-1.2, 1.2})
      for (double side : {-1.0, 1.0}) {
        V2 q = c + dir * along + r * (side * (g.gap / 2 + 0.25));
        kid(b.root, instance(props::cone, "Gate Cone " + std::to_string(n++), at3(b, q)));
      }
  }
}

/// A boom across the road on a post at the kerb. The boom and its trigger, which
/// reaches a bus length back down the road, are one object that the trigger's
/// animController hides as the bus comes up, so the way opens; the post stays.
void addBarriers(LevelBuild& b) {
  const Palette& pal = *b.pal;
  int n = 0;
  for (double s : b.d->barriers) {
    V2 dir;
    V2 c = b.route.at(s, &dir);
    V2 r = rightOf(dir);
    double yaw = yawOf(dir), half = b.d->road / 2;
    ordered post = object("Barrier Post " + std::to_string(n), at3(b, c + r * (half - 0.4)), {0, yaw, 0});
    kid(post, part("Post", "Box", {0, 0.6, 0}, {0.36, 1.2, 0.36}, pal.pole));
    kid(post, part("Housing", "Box", {0, 1.1, 0}, {0.5, 0.3, 0.5}, pal.laneYellow));
    kid(b.root, post);
    ordered gate = object("Barrier " + std::to_string(n), at3(b, c), {0, yaw, 0});
    comp(gate, boxCollider({b.d->road, 3, 2 * kHalfBus}, {0, 1.5, -kHalfBus}, true));
    comp(gate, {{"type", "animController"}});
    // Red and white stripes along the boom, from the post across the road.
    const int stripes = std::max(3, int(std::round((2 * half - 0.8) / 1.2)));
    const double piece = (2 * half - 0.8) / stripes;
    for (int i = 0; i < stripes; ++i)
      kid(gate, part("Boom", "Box", {half - 0.4 - piece * (i + 0.5), 1.1, 0}, {piece, 0.16, 0.16}, i % 2 ? pal.white : pal.barrierRed));
    kid(b.root, gate);
    ++n;
  }
}

void addCoins(LevelBuild& b) {
  double span = b.route.length() - 30;
  for (int i = 0; i < b.d->coins; ++i) {
    double s = 20 + span * (i + 0.5) / std::max(1, b.d->coins);
    // Keep coins off the passenger stops, where the bus stands.
    for (const Stop& st : b.d->stops)
      if (std::abs(s - (st.at - kHalfBus)) < 9) s += 10;
    V2 q = b.route.at(s);
    ordered c = instance(props::coin, "Coin " + std::to_string(i), at3(b, q, 1.3));
    kid(b.root, c);
  }
}

/// The parking bay at the end of the route, with its goal, cones, barriers and sign.
void addBay(LevelBuild& b) {
  const Palette& pal = *b.pal;
  const Route& R = b.route;
  V2 e = R.p.back();
  V2 d = R.dir(R.segments() - 1);
  V2 r = rightOf(d);
  double yaw = yawOf(d);
  double w = b.d->bay;
  ordered goal = object("Goal", at3(b, e), {0, yaw, 0});
  goal["id"] = b.id + "goal";
  auto local = [&](double right, double fwd, double lift) { return V3{right, lift, fwd}; };
  // Painted lines: two sides and the back.
  for (double s : {-1.0, 1.0}) kid(goal, part("Bay Line", "Box", local(s * w / 2, 0, 0.03), {0.15, 0.02, 13.5}, pal.bayLine, {}, false));
  kid(goal, part("Bay Line Back", "Box", local(0, 6.75, 0.03), {w + 0.15, 0.02, 0.15}, pal.bayLine, {}, false));
  kid(goal, part("Bay Mark", "Box", local(0, 4.2, 0.03), {w - 1.0, 0.02, 1.6}, pal.laneYellow, {}, false));
  // Cones along the sides and a barrier across the back.
  int n = 0;
  for (double f : {-5.0, -2.0, 1.0, 4.0})
    for (double s : {-1.0, 1.0}) kid(goal, instance(props::cone, "Bay Cone " + std::to_string(n++), local(s * (w / 2 + 0.5), f, 0)));
  int pieces = int(std::ceil((w + 1.4) / 2.4));
  for (int i = 0; i < pieces; ++i) {
    double x = (i - (pieces - 1) / 2.0) * 2.4;
    kid(goal, instance(props::barrier, "Bay Barrier " + std::to_string(i), local(x, 8.0, 0)));
  }
  ordered trigger = object("Goal Trigger", local(0, 4.3, 1.5));
  comp(trigger, boxCollider({std::max(1.0, w - 0.6), 3, 2}, {}, true));
  comp(trigger, {{"type", "GameWin"}});
  kid(goal, trigger);
  // A sponsor board the goal takes down when the level starts.
  ordered brand = object("Brand_3B", local(w / 2 + 2.5, 9, 0));
  kid(brand, part("Board", "Box", {0, 2.6, 0}, {3.2, 1.6, 0.12}, pal.signBlue));
  kid(brand, part("Post", "Box", {0, 1.0, 0}, {0.12, 2.0, 0.12}, pal.pole));
  kid(goal, brand);
  // A parking sign that stays.
  ordered sign = object("Parking Sign", local(-(w / 2 + 1.6), 6.5, 0));
  kid(sign, part("Post", "Box", {0, 1.2, 0}, {0.1, 2.4, 0.1}, pal.pole));
  kid(sign, part("Plate", "Box", {0, 2.5, 0}, {0.8, 0.8, 0.06}, pal.signBlue));
  kid(sign, part("P", "Box", {0, 2.5, -0.04}, {0.16, 0.55, 0.02}, pal.white, {}, false));
  kid(sign, part("P Top", "Box", {0.14, 2.68, -0.04}, {0.3, 0.16, 0.02}, pal.white, {}, false));
  kid(b.root, goal);
  (void)r;
}

/// Passenger stops: a trigger across the lane, a marker, a shelter and the waiting passengers.
void addStops(LevelBuild& b, bool shelter) {
  const Palette& pal = *b.pal;
  int k = 0;
  for (const Stop& st : b.d->stops) {
    V2 dir;
    V2 front = b.route.at(st.at, &dir);
    V2 r = rightOf(dir);
    double yaw = yawOf(dir);
    std::string id = b.id + "stop" + std::to_string(k);
    V2 centre = front - dir * kHalfBus;  // where the bus stands
    V2 door = centre + dir * kDoor.z + r * kDoor.x;
    ordered stop = object("Passenger Stop " + std::to_string(k), at3(b, front + dir * 0.6, 1.5), {0, yaw, 0});
    stop["id"] = id;
    comp(stop, boxCollider({b.d->road, 3, 1.2}, {}, true));
    ordered anims = ordered::array();
    for (int p = 0; p < st.people; ++p) anims.push_back(idRef(id + "p" + std::to_string(p)));
    comp(stop, {{"type", "CahrAnim"}, {"anims", anims}, {"godRay", idRef(id + "ray")}});
    ordered ray = part("God Ray", "Cylinder", {0, 4.5, 0}, {3.2, 6, 3.2}, pal.godRay, {}, false);
    ray["id"] = id + "ray";
    kid(stop, ray);
    kid(b.root, stop);
    ordered spot = object("Door Spot " + std::to_string(k), at3(b, door));
    spot["id"] = id + "door";
    kid(b.root, spot);
    double kerb = b.d->road / 2 + 1.4;
    // Along the kerb, its back to the street and clear of the passengers in front of it:
    // a passenger body inside its solid block is thrown off the way to the door.
    if (shelter) kid(b.root, instance(props::shelter, "Bus Shelter", at3(b, door + r * (kerb + 1.5 - kDoor.x)), yaw + 90));
    for (int p = 0; p < st.people; ++p) {
      V2 q = door + r * (kerb - kDoor.x + 0.3 * (p % 2)) + dir * (1.1 * (p - (st.people - 1) / 2.0));
      ordered person = instance(props::passenger((k + p) % 4), "Passenger", at3(b, q), yaw - 90);
      person["id"] = id + "p" + std::to_string(p);
      person["fields"]["Animator"]["states"] =
          ordered::array({{{"name", "idle"}},
                          {{"name", "walk"}, {"motion", "Walk"}, {"speed", 1.5},
                           {"target", idRef(id + "door")}}});
      kid(b.root, person);
    }
    b.stopIds.push_back(id);
    ++k;
  }
}

/// The driver's route: the corners, with the passenger stops put in where the bus stands.
void planRoute(LevelBuild& b) {
  const Route& R = b.route;
  struct Mark {
    double s;
    bool stop;
  };
  std::vector<Mark> marks;
  for (size_t i = 1; i < R.p.size(); ++i) marks.push_back({R.cum[i], false});
  for (const Stop& st : b.d->stops) marks.push_back({st.at - kHalfBus + 0.1, true});
  std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& c) { return a.s < c.s; });
  for (const Mark& m : marks) {
    V2 q = R.at(m.s);
    b.waypoints.push_back({b.origin.x + q.x, b.origin.y + b.ground(q), b.origin.z + q.z});
    bool last = &m == &marks.back();
    // Slow into the bay; the rest at the driver's cruise.
    b.speeds.push_back(-1);
    if (m.stop) b.stopAt.push_back(int(b.waypoints.size() - 1));
    if (last) b.speeds.back() = 3;
  }
  // The leg into the bay is driven slowly from its start.
  for (size_t i = 0; i + 1 < b.waypoints.size(); ++i)
    if (i + 2 == b.waypoints.size()) b.speeds[i] = 4;
  // Hairpins (more than 100 degrees) are taken at a crawl from the waypoint before them.
  for (size_t c = 1; c + 1 < R.p.size(); ++c) {
    double turn = std::acos(std::clamp(dot(R.dir(c - 1), R.dir(c)), -1.0, 1.0)) * 180 / M_PI;
    if (turn <= 100) continue;
    size_t k = 0;
    for (size_t m = 0; m < marks.size(); ++m)
      if (marks[m].s < R.cum[c] - 0.01) k = m + 1;
    // Waypoint k is the corner; the leg into it starts at k - 1.
    // (The driver reads the limit where it looks ahead, so both legs are slowed.)
    for (size_t leg : {k - 1, k})
      if (k >= 1 && leg < b.speeds.size()) b.speeds[leg] = b.speeds[leg] < 0 ? 4.5 : std::min(b.speeds[leg], 4.5);
  }
}

}  // namespace levelgen
