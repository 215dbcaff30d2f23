// Reading a level of the description: every field checked by the rules of
// tools/common/description.h, errors naming the field by its JSON pointer.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>
#include <stdexcept>

#include "tools/common/description.h"

#include "tools/levelgen/levelgen.h"

namespace levelgen {

namespace {

/// Farthest a route point, a gate or a stop may lie from the origin, metres.
constexpr double kMaxReach = 5000;
/// Most route points, gates and stops a level may have.
constexpr size_t kMaxPoints = 64;

/// An [a, b] pair of a list (a route point, a gate, a stop), each number in its range.
std::pair<double, double> pairOf(const Json& p, double lo0, double hi0, double lo1, double hi1, const std::string& at) {
  if (!p.is_array() || p.size() != 2) throw std::runtime_error(at + ": expected [a, b]");
  return {tools::number(p[0], lo0, hi0, at + "/0"), tools::number(p[1], lo1, hi1, at + "/1")};
}

}  // namespace

LevelDesc readLevel(const Json& j, const std::string& where) {
  if (!j.is_object()) throw std::runtime_error(where + ": expected a level object");
  LevelDesc l;
  l.theme = j.value("theme", "city");
  if (l.theme != "city" && l.theme != "desert" && l.theme != "offroad")
    throw std::runtime_error(where + "/theme: \"" + l.theme + "\" is not city, desert or offroad");
  if (!j.contains("route") || !j["route"].is_array() || j["route"].size() < 2)
    throw std::runtime_error(where + "/route: expected at least two [x, z] points");
  (void)tools::list(j, "route", 2, kMaxPoints, where);
  for (size_t i = 0; i < j["route"].size(); ++i) {
    const Json& p = j["route"][i];
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      throw std::runtime_error(where + "/route/" + std::to_string(i) + ": expected [x, z]");
    auto [x, z] = pairOf(p, -kMaxReach, kMaxReach, -kMaxReach, kMaxReach, where + "/route/" + std::to_string(i));
    l.route.push_back({x, z});
  }
  for (size_t i = 1; i < l.route.size(); ++i)
    if (len(l.route[i] - l.route[i - 1]) < 8)
      throw std::runtime_error(where + "/route/" + std::to_string(i) + ": legs must be at least 8 m long");
  if (l.theme != "offroad")
    for (size_t i = 1; i < l.route.size(); ++i) {
      V2 d = l.route[i] - l.route[i - 1];
      if (std::abs(d.x) > 1e-6 && std::abs(d.z) > 1e-6)
        throw std::runtime_error(where + "/route/" + std::to_string(i) + ": streets run along X or Z");
    }
  if (len(l.route.back() - l.route[l.route.size() - 2]) < 20)
    throw std::runtime_error(where + "/route: the last leg (into the bay) must be at least 20 m");
  // Ranges well around what a level needs; beyond them a tool run allocates gigabytes or builds nothing drivable.
  l.road = tools::number(j, "road", l.road, 4, 30, where);
  l.bay = tools::number(j, "bay", l.bay, 0, 20, where);
  if (l.bay < 3.4) throw std::runtime_error(where + "/bay: a bay narrower than 3.4 m does not fit a bus");
  l.coins = tools::count(j, "coins", l.coins, 0, 50, where);
  l.parked = tools::count(j, "parked", l.parked, 0, 50, where);
  l.time = tools::number(j, "time", l.time, 1, 3600, where);
  l.rough = tools::number(j, "rough", l.rough, 0, 5, where);
  l.hills = tools::number(j, "hills", l.hills, 0, 50, where);
  if (j.contains("gates")) {
    const Json& gates = tools::list(j, "gates", 0, kMaxPoints, where);
    for (size_t i = 0; i < gates.size(); ++i) {
      auto [at, gap] = pairOf(gates[i], 0, kMaxReach, 3, 50, where + "/gates/" + std::to_string(i));
      l.gates.push_back({at, gap});
    }
  }
  if (j.contains("barriers")) {
    const Json& barriers = tools::list(j, "barriers", 0, kMaxPoints, where);
    for (size_t i = 0; i < barriers.size(); ++i)
      l.barriers.push_back(tools::number(barriers[i], 0, kMaxReach, where + "/barriers/" + std::to_string(i)));
  }
  if (j.contains("stops")) {
    const Json& stops = tools::list(j, "stops", 0, kMaxPoints, where);
    for (size_t i = 0; i < stops.size(); ++i) {
      const std::string at = where + "/stops/" + std::to_string(i);
      (void)pairOf(stops[i], 0, kMaxReach, 0, 20, at);
      l.stops.push_back({stops[i][0].get<double>(), tools::count(stops[i][1], 0, 20, at + "/1")});
    }
  }
  return l;
}

}  // namespace levelgen
