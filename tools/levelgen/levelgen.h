#pragma once
// levelgen: expands the bus level descriptions (tools/levelgen/levels/bus_levels.json)
// into what the game loads: the three bus level scenes, the bus and prop
// templates, their materials, tiled meshes and generated textures. Everything
// is derived from the description and fixed seeds, so the same description
// gives byte-identical files. See tools/levelgen/README.md.
//
// The parts, one file each: art (textures, HUD sprites), meshes, materials (the
// palette), objects (scene object builders), props and buses (templates),
// description (reading a level), level_parts (the route and what every level
// has), streets (city and desert), offroad, hud, scenes (levels and scenes,
// and generate()).

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/common/output.h"
#include "tools/common/random.h"
#include "tools/common/scene_json.h"

namespace levelgen {

using Json = nlohmann::json;
using ordered = nlohmann::ordered_json;

/// Every file of the description, in place of what `result` held; throws naming
/// the field at fault. A level whose time is short of a careful drive is a warning.
void generate(const Json& description, tools::Output& result);

// --- small maths -------------------------------------------------------------------

struct V2 {
  double x = 0, z = 0;
  V2 operator+(V2 o) const { return {x + o.x, z + o.z}; }
  V2 operator-(V2 o) const { return {x - o.x, z - o.z}; }
  V2 operator*(double s) const { return {x * s, z * s}; }
};
inline double dot(V2 a, V2 b) { return a.x * b.x + a.z * b.z; }
inline double len(V2 a) { return std::sqrt(dot(a, a)); }
inline V2 unit(V2 a) {
  double l = len(a);
  return l > 1e-9 ? a * (1 / l) : V2{0, 1};
}
/// Right of a direction in the left-handed world (X right, Z forward).
inline V2 rightOf(V2 d) { return {d.z, -d.x}; }
inline double cross2(V2 a, V2 b) { return a.x * b.z - a.z * b.x; }
/// Yaw in degrees that turns +Z onto d.
inline double yawOf(V2 d) { return std::atan2(d.x, d.z) * 180.0 / M_PI; }

struct V3 {
  double x = 0, y = 0, z = 0;
};

/// Rounded for stable, compact files; a rounded -0 is written 0.
inline double r3(double v) { return tools::round3(v, tools::NegativeZero::Dropped); }
inline ordered vec(V3 v) { return tools::vec(v.x, v.y, v.z, tools::NegativeZero::Dropped); }
/// [r, g, b] when opaque.
inline ordered col(double r, double g, double b, double a = 1) {
  return tools::rgbOrRgba(r, g, b, a, tools::NegativeZero::Dropped);
}

/// The tool's scatter: xorshift64 (its committed levels were made with it).
using Rng = tools::Rng;
inline Rng seeded(uint64_t seed) { return Rng::xorShift64(seed); }

// --- art: textures and sprites -------------------------------------------------------

/// A tiling surface texture: base colour with noise of `amount`.
void noiseTexture(tools::Output& out, const std::string& path, V3 base, double amount, uint64_t seed, int cells = 8);
/// Metres across the off-road trail that its texture spans.
constexpr double kTrailWidth = 8.6;
void trailTexture(tools::Output& out, const std::string& path, uint64_t seed);
void paversTexture(tools::Output& out, const std::string& path);
void facadeTexture(tools::Output& out, const std::string& path, V3 wall, V3 frame, uint64_t seed);
/// The HUD's sprites (circle, ring, arrow, pedal, steering wheel).
void makeSprites(tools::Output& out);

// --- meshes -------------------------------------------------------------------------

/// A 1 x 1 quad on XZ facing up, its texture repeated (nx, nz) times: tiled ground.
std::string tileMesh(tools::Output& out, int nx, int nz);
/// A bank of clouds as one mesh (see meshes.cpp).
std::string cloudBank(tools::Output& out);

/// Flat painted marks (lane lines, dashes) gathered into one mesh in the level's frame.
struct FlatMarks {
  ordered positions = ordered::array(), indices = ordered::array();
  int count = 0;
  /// A width x length mark centred on c at height y, its length along d.
  void add(V2 c, V2 d, double width, double length, double y);
  std::string write(tools::Output& out, const std::string& path) const;
};

/// A facade texture's repeat: bays of kBayWidth by floors of kFloorHeight metres (see facadeTexture).
constexpr double kBayWidth = 3.0, kFloorHeight = 3.2;
constexpr int kFacadeBays = 4, kFacadeFloors = 2, kFacadeBayTexels = 128;

/// Axis-aligned boxes gathered into one mesh, each laid out as the box primitive is (a face's
/// texture spans the face), so a street of buildings is a renderer per material, not per box.
/// A facade mesh instead repeats its texture over a wall by whole bays and floors, so
/// windows keep one size on every building and a wall ends on a whole bay and floor.
struct BoxMesh {
  ordered positions = ordered::array(), uvs = ordered::array(), indices = ordered::array();
  int count = 0;
  bool facade = false;
  bool empty() const { return count == 0; }
  void add(V3 c, V3 size);
  /// Without normals: the loader's, from the winding, are the faces' own.
  std::string write(tools::Output& out, const std::string& path) const;
};

// --- materials ----------------------------------------------------------------------

// Each writes materials/bus/<name>.json and returns its path.
std::string material(tools::Output& out, const std::string& name, const ordered& def);
std::string lit(tools::Output& out, const std::string& name, V3 c, const std::string& texture = "");
std::string unlitMat(tools::Output& out, const std::string& name, V3 c);
std::string glow(tools::Output& out, const std::string& name, V3 c, double intensity);
std::string clear(tools::Output& out, const std::string& name, V3 c, double a, bool softEdges = false);
std::string sky(tools::Output& out, const std::string& name, V3 top, V3 horizon, V3 ground);

/// The shared palette: the materials every part draws with, written once.
struct Palette {
  std::string asphalt, lane, laneYellow, kerb, pavement, grass, sand, track, dirt, roof, glass, tyre, hub, cone, white,
      red, black, barrierRed, coin, trunk, leaves, leavesDark, cactus, rock, pole, lampGlow, skin, bayLine, godRay,
      arrow, mud, flag, sticker, headlight, brakeLight, reverseLight, chrome, seat, dune, shelter, signBlue, signText,
      wood, cloud, particles, skyDay, skyDesert, skyNight, hay, meadow, trail;
  std::vector<std::string> facades, carPaints, shirts, trousers;
};
Palette makePalette(tools::Output& out);

// --- objects --------------------------------------------------------------------------

// levelgen's short names for the shared builders.
inline constexpr auto& comp = tools::addComponent;
inline constexpr auto& kid = tools::add;
inline constexpr auto& idRef = tools::refTo;

ordered object(const std::string& name, V3 pos = {}, V3 euler = {}, V3 scale = {1, 1, 1});
ordered renderer(const std::string& primitive, const std::string& mat, bool shadows = true);
ordered meshRenderer(const std::string& mesh, const std::string& mat);
ordered boxCollider(V3 size, V3 center = {}, bool trigger = false);
/// A visible primitive part: unit primitive scaled to `size`.
ordered part(const std::string& name, const std::string& prim, V3 pos, V3 size, const std::string& mat, V3 euler = {},
             bool shadows = true);
/// A part drawn by one of the shared models (content/models), with its own materials.
ordered model(const std::string& name, const std::string& file, V3 pos = {}, V3 euler = {}, V3 scale = {1, 1, 1});
ordered instance(const std::string& templ, const std::string& name, V3 pos, double yaw = 0);
void writeTemplate(tools::Output& out, const std::string& path, const ordered& root);

// --- prop and bus templates -----------------------------------------------------------

namespace props {
inline const std::string cone = "templates/bus/props/cone.json";
inline const std::string barrier = "templates/bus/props/barrier.json";
inline const std::string coin = "templates/bus/props/coin.json";
inline const std::string tree = "templates/bus/props/tree.json";
inline const std::string pine = "templates/bus/props/pine.json";
inline const std::string cactus = "templates/bus/props/cactus.json";
inline const std::string rock = "templates/bus/props/rock.json";
inline const std::string lamp = "templates/bus/props/street_lamp.json";
inline const std::string lampLit = "templates/bus/props/street_lamp_lit.json";
inline const std::string shelter = "templates/bus/props/bus_shelter.json";
inline const std::string particles = "templates/bus/props/win_particles.json";
inline const std::string bale = "templates/bus/props/hay_bale.json";
inline std::string car(int i) { return "templates/bus/props/parked_car_" + std::to_string(i) + ".json"; }
inline std::string passenger(int i) { return "templates/bus/props/passenger_" + std::to_string(i) + ".json"; }
}  // namespace props

void makeProps(tools::Output& out, const Palette& pal);

struct BusSpec {
  std::string name;
  V3 paint;  ///< the garage shows the same bus in the same paint
};
void makeBus(tools::Output& out, const Palette& pal, const BusSpec& b, int index);

// --- level descriptions ---------------------------------------------------------------

struct Gate {
  double at = 0;   ///< metres along the route
  double gap = 6;  ///< metres between the cones
};
struct Stop {
  double at = 0;  ///< metres along the route where the bus's front stops
  int people = 2;
};
struct LevelDesc {
  std::string theme;  ///< city, desert, offroad
  std::vector<V2> route;
  double road = 11;   ///< road width, metres
  double bay = 5.6;   ///< parking bay width, metres
  std::vector<Gate> gates;
  std::vector<double> barriers;  ///< metres along the route of each boom barrier, which lifts for the bus
  int coins = 3;
  int parked = 0;
  std::vector<Stop> stops;
  double time = 60;
  double rough = 0;   ///< off-road: height of the ground's ripples, metres
  double hills = 4;   ///< off-road: height of the hills, metres
};
struct SceneDesc {
  std::string scene, manager;
  bool reward = true;
  bool nightCycle = false;
  std::string nextScene;  ///< where the demo goes after this scene
  std::vector<LevelDesc> levels;
};

/// One level of the description, checked by field; `where` is its JSON pointer.
LevelDesc readLevel(const Json& j, const std::string& where);

// --- a route and what every level has ----------------------------------------------------

struct Route {
  std::vector<V2> p;
  std::vector<double> cum;  ///< metres from the start to each point
  explicit Route(std::vector<V2> pts) : p(std::move(pts)) {
    cum.push_back(0);
    for (size_t i = 1; i < p.size(); ++i) cum.push_back(cum.back() + len(p[i] - p[i - 1]));
  }
  double length() const { return cum.back(); }
  size_t segments() const { return p.size() - 1; }
  V2 dir(size_t i) const { return unit(p[i + 1] - p[i]); }
  double segLen(size_t i) const { return cum[i + 1] - cum[i]; }
  /// Point, direction and leg at `d` metres along.
  V2 at(double d, V2* direction = nullptr, size_t* leg = nullptr) const;
  /// Distance from q to the route, and the distance along it of the nearest point.
  double distance(V2 q, double* along = nullptr) const;
};

/// Metres behind the start and past the last point that the street goes on.
constexpr double kRunIn = 18, kRunOut = 14;
/// The bus: half its length, and where its door is in its own axes.
constexpr double kHalfBus = 5.5;
inline const V2 kDoor = {1.85, 3.75};  // (right, forward)

/// An axis-aligned rectangle on the ground.
struct Box2 {
  double x0, z0, x1, z1;
  bool overlaps(const Box2& o) const { return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1; }
};

/// A level while it is built.
struct LevelBuild {
  int index = 0;
  std::string id;      ///< id prefix within the scene file
  std::string files;   ///< stem of the level's own generated files: scene and level
  V3 origin;           ///< world position of the level root
  const LevelDesc* d = nullptr;
  Route route{{{0, 0}, {0, 1}}};
  ordered root;
  std::function<double(V2)> ground = [](V2) { return 0.0; };  ///< ground height, level axes
  std::vector<std::string> stopIds;
  std::vector<V3> waypoints;  ///< world
  std::vector<double> speeds;
  std::vector<int> stopAt;
  ordered nightLamps = ordered::array();  ///< off-road: lamps for the night map (world)
  ordered dayProps = ordered::array();
  tools::Output* out = nullptr;  ///< the run's files
  const Palette* pal = nullptr;
};

/// A point of the level on its ground, `lift` above it.
inline V3 at3(const LevelBuild& b, V2 q, double lift = 0) { return {q.x, b.ground(q) + lift, q.z}; }

void addGates(LevelBuild& b);
void addBarriers(LevelBuild& b);
void addCoins(LevelBuild& b);
void addBay(LevelBuild& b);
void addStops(LevelBuild& b, bool shelter);
/// The demo driver's waypoints, speeds and stops along the route.
void planRoute(LevelBuild& b);

// --- the city and the desert, off-road ------------------------------------------------------

void addGround(LevelBuild& b, const std::string& mat, double tile);
void addStreets(LevelBuild& b, bool city);
void addBuildings(LevelBuild& b, Rng& rng);
void addStreetFurniture(LevelBuild& b, Rng& rng, const std::string& lampTemplate);
void addDesert(LevelBuild& b, Rng& rng);
void addOffroad(LevelBuild& b, Rng& rng);

// --- the HUD ------------------------------------------------------------------------------

ordered makeHud(bool reward);

}  // namespace levelgen
