#pragma once
// trucklevels: expands the truck game's compact description (truck_levels.json)
// into content. The parts, one file each: objects (object and part builders),
// terrain, batching.h (static scenery merged per material and level),
// materials, trucks (the truck templates), level (one level along its route),
// hud, scene (the day and night scenes, the sprites and generate()) and
// description (every field checked before any is read).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "tools/common/output.h"
#include "tools/common/random.h"
#include "tools/common/scene_json.h"

namespace trucklevels {

using Json = nlohmann::ordered_json;
using Out = tools::Output;

constexpr double kPi = 3.14159265358979323846;
constexpr int kTerrainSamples = 65;        ///< height samples per side
constexpr double kTerrainSize = 384;       ///< metres per side
constexpr double kTerrainCorner = -192;    ///< x and z of the terrain's corner
constexpr double kFlatMargin = 11;         ///< metres of flat ground beside the road
constexpr double kHillRise = 45;           ///< metres over which the hills rise
// Small scenery sits on layers of its own, each culled at its own distance by the
// main camera: nearer for what is small, farther for what marks the way.
constexpr int kTreeLayer = 8;     ///< trees
constexpr int kRockLayer = 9;     ///< rocks and fences (the merged scenery model, big rocks)
constexpr int kMarshLayer = 10;   ///< the swamp's mud, puddles, reeds and warning sign
constexpr int kPickupLayer = 11;  ///< coin and fuel can models
/// The terrain's height maps and the HUD sprites are packed as tightly as PNG goes.
constexpr int kPngCompression = 9;
constexpr double kTreeCull = 260, kRockCull = 200, kMarshCull = 180, kPickupCull = 150;  ///< metres

// --- numbers and objects ---------------------------------------------------------------

struct V2 {
  double x = 0, z = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.z + b.z}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.z - b.z}; }
inline V2 operator*(V2 a, double s) { return {a.x * s, a.z * s}; }
inline double len(V2 a) { return std::sqrt(a.x * a.x + a.z * a.z); }

using tools::add;
using tools::col;
using tools::refTo;
using tools::round3;
using tools::vec;
inline Json vec(mp::Vec3 v) { return vec(double(v.x), double(v.y), double(v.z)); }
/// A float of a vehicle design, rounded as every number the tool writes.
inline double f3(float v) { return round3(double(v)); }
Json floats(const auto& list) {
  Json a = Json::array();
  for (float v : list) a.push_back(f3(v));
  return a;
}

/// The tool's scatter and hills: splitmix64, so the output depends on the seed only.
inline tools::Rng seeded(uint64_t seed) { return tools::Rng::splitMix64(seed); }

/// A named object with its place (each part given or left out) and no components yet.
Json object(const std::string& name, Json pos = nullptr, Json rot = nullptr, Json scale = nullptr);
Json meshPart(const std::string& name, const std::string& primitive, const std::string& material, Json pos, Json scale,
              Json rot = nullptr);
/// A part drawn by one of the shared models (content/models/*.glb) with its own materials.
Json modelPart(const std::string& name, const std::string& model, Json pos, Json rot = nullptr, Json scale = nullptr);

// --- the route and the terrain -------------------------------------------------------

struct Route {
  std::vector<V2> points;
  std::vector<double> at;  ///< distance along the route of each point
  double length = 0;

  explicit Route(const Json& pts) {
    for (auto& p : pts) points.push_back({p[0].get<double>(), p[1].get<double>()});
    at.push_back(0);
    for (size_t i = 1; i < points.size(); ++i) at.push_back(at.back() + len(points[i] - points[i - 1]));
    length = at.back();
  }
  /// The point and heading (degrees about Y, 0 = +Z) at a fraction of the length.
  void sample(double fraction, V2& p, double& yaw) const {
    double d = std::clamp(fraction, 0.0, 1.0) * length;
    size_t i = 1;
    while (i + 1 < points.size() && at[i] < d) ++i;
    V2 a = points[i - 1], b = points[i];
    double t = (d - at[i - 1]) / std::max(at[i] - at[i - 1], 1e-9);
    p = a + (b - a) * t;
    yaw = std::atan2(b.x - a.x, b.z - a.z) * 180 / kPi;
  }
  double distance(V2 q) const {
    double best = 1e18;
    for (size_t i = 1; i < points.size(); ++i) {
      V2 a = points[i - 1], ab = points[i] - a;
      double t = std::clamp(((q.x - a.x) * ab.x + (q.z - a.z) * ab.z) / std::max(ab.x * ab.x + ab.z * ab.z, 1e-9), 0.0, 1.0);
      best = std::min(best, len(q - (a + ab * t)));
    }
    return best;
  }
};

inline V2 sideOf(double yaw, double metres) {
  double r = yaw * kPi / 180;
  return {std::cos(r) * metres, -std::sin(r) * metres};  // to the right of the heading
}

struct Terrain {
  std::vector<uint8_t> samples;  ///< row by row along Z, X fastest
  double height = 20;

  double at(int c, int r) const { return samples[size_t(r) * kTerrainSamples + size_t(c)] / 255.0 * height; }
  /// Ground height at a world point, bilinear between samples as the collider has it (near enough).
  double heightAt(V2 p) const {
    double cell = kTerrainSize / (kTerrainSamples - 1);
    double fx = std::clamp((p.x - kTerrainCorner) / cell, 0.0, kTerrainSamples - 1.001);
    double fz = std::clamp((p.z - kTerrainCorner) / cell, 0.0, kTerrainSamples - 1.001);
    int c = int(fx), r = int(fz);
    double tx = fx - c, tz = fz - r;
    return (at(c, r) * (1 - tx) + at(c + 1, r) * tx) * (1 - tz) + (at(c, r + 1) * (1 - tx) + at(c + 1, r + 1) * tx) * tz;
  }
};

Terrain makeTerrain(const Route& route, double width, double hills, uint64_t seed);

// --- materials and trucks ---------------------------------------------------------------

/// Writes materials/truck/<name>.json; returns its path.
std::string material(Out& out, const std::string& name, Json body);
/// The materials every level and truck draws with, written once.
struct Materials {
  std::string asphalt, dirt, roadLine, grass, grassNight, trunk, leaves, leavesDark, rock, fence, mud, reed, crate, zone,
      coin, fuelCan, stationRoof, stationPost, pump, checkerBlack, checkerWhite, archRed, chassis, glass, tyre, rim,
      headlight, brakeLight, exhaust, smoke, dust, chrome, tank, tarp, skyDay, skyNight, stationSign, warnSign, rain;
};

Materials writeMaterials(Out& out);

struct TruckSpec {
  std::string name, file, drive, back;
  double r, g, b;
  int wheels;
  int index;  ///< place in the truck list, the truck's "TruckID"
};

/// A truck template without its rain (see trucks.cpp).
Json withoutRain(Json truck);
/// The truck's colliders, wheels and parts, in its own axes: +Z forward, ground at y = -1.05.
Json truckTemplate(Out& out, const Materials& m, const TruckSpec& t);

// --- levels and scenes ---------------------------------------------------------------------

/// Level `index` of the description under its root, its meshes and models written to `out`.
Json level(const Materials& m, const Json& design, int index, const std::vector<std::string>& truckFiles, Out& out);
/// The HUD canvas; the night's has no light shafts.
Json hud(bool night);
/// "MainLevel" or, with `night`, "MainLevelNight".
Json scene(const Materials& m, const Json& desc, const std::vector<std::string>& truckFiles, Out& out, bool night);
/// The HUD's and the particles' sprites.
void sprites(Out& out);

/// Every field the generator reads, checked before it reads any (see description.cpp).
void checkDescription(const Json& desc);
/// Every file of the description into `out`.
void generate(const Json& desc, Out& out);

}  // namespace trucklevels
