// One truck level along its route: the road, scenery, fences, coins, fuel,
// the station, the swamp, the crates, the finish and the trailer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/trucklevels/batching.h"

#include "tools/trucklevels/trucklevels.h"

namespace trucklevels {

namespace {

struct LevelCtx {
  const Materials& m;
  const Route& route;
  const Terrain& terrain;
  double width;
  bool dirt;
  int index;
  Batch* near = nullptr;     ///< road, finish line: drawn to the far plane
  Batch* scenery = nullptr;  ///< trees, rocks, fences, reeds: culled nearer
  SceneryModels* models = nullptr;  ///< rocks and fences: merged into one model
  int serial = 0;
  std::string id(const std::string& what) { return "l" + std::to_string(index) + what + std::to_string(serial++); }
};

Json trigger(const std::string& name, Json pos, double yaw, Json size) {
  Json o = object(name, pos, vec(0, yaw, 0));
  o["components"].push_back({{"type", "BoxCollider"}, {"size", size}, {"isTrigger", true}});
  return o;
}

void road(LevelCtx& c, Json& root) {
  (void)root;
  Json group = object("Road");
  const std::string surface = c.dirt ? c.m.dirt : c.m.asphalt;
  for (size_t i = 1; i < c.route.points.size(); ++i) {
    V2 a = c.route.points[i - 1], b = c.route.points[i];
    V2 mid = (a + b) * 0.5;
    double l = len(b - a), yaw = std::atan2(b.x - a.x, b.z - a.z) * 180 / kPi;
    add(group, meshPart("Segment", "Box", surface, vec(mid.x, 0.02, mid.z), vec(c.width, 0.04, l), vec(0, yaw, 0)));
    if (!c.dirt) {
      for (int s : {-1, 1}) {
        V2 e = mid + sideOf(yaw, s * (c.width / 2 - 0.35));
        add(group, meshPart("Edge Line", "Box", c.m.roadLine, vec(e.x, 0.045, e.z), vec(0.18, 0.02, l), vec(0, yaw, 0)));
      }
      for (double d = 2; d < l - 2; d += 8) {
        V2 p = a + (b - a) * (d / l);
        add(group, meshPart("Centre Dash", "Box", c.m.roadLine, vec(p.x, 0.045, p.z), vec(0.16, 0.02, 3), vec(0, yaw, 0)));
      }
    } else {
      for (int s : {-1, 1}) {
        V2 e = mid + sideOf(yaw, s * 1.6);
        add(group, meshPart("Rut", "Box", c.m.mud, vec(e.x, 0.035, e.z), vec(0.6, 0.02, l), vec(0, yaw, 0)));
      }
    }
    if (i + 1 < c.route.points.size())
      add(group, meshPart("Bend", "Cylinder", surface, vec(b.x, 0.02, b.z), vec(c.width, 0.02, c.width)));
  }
  c.near->add(group);
}

void scenery(LevelCtx& c, Json& root, int trees, int rocks, uint64_t seed) {
  tools::Rng rng = seeded(seed * 7 + 3);
  Json group = object("Scenery");
  auto place = [&](double minD, double maxD, V2& p) {
    for (int tries = 0; tries < 60; ++tries) {
      p = {rng.range(-170, 170), rng.range(-175, 170)};
      double d = c.route.distance(p);
      if (d > c.width / 2 + minD && d < c.width / 2 + maxD) return true;
    }
    return false;
  };
  for (int i = 0; i < trees; ++i) {
    V2 p;
    if (!place(6, 70, p)) continue;
    double size = rng.range(0.8, 1.5), y = c.terrain.heightAt(p) - 0.15;
    Json tree = modelPart("Tree", i % 3 == 0 ? "tree_broadleaf" : "tree_conifer", vec(p.x, y, p.z), vec(0, rng.range(0, 360), 0),
                          vec(size, size * rng.range(0.9, 1.2), size));
    tree["layer"] = kTreeLayer;
    add(root, tree);
  }
  for (int i = 0; i < rocks; ++i) {
    V2 p;
    if (!place(3, 50, p)) continue;
    double s = rng.range(0.5, 2.0);
    Json rot = vec(0, rng.range(0, 360), rng.range(-8, 8));
    Json rock = modelPart("Rock", "rock", vec(p.x, c.terrain.heightAt(p) - 0.1 * s, p.z), rot,
                          vec(s * rng.range(0.9, 1.3), s * rng.range(0.6, 1.0), s * rng.range(0.9, 1.2)));
    c.models->add(rock);
    // A big rock keeps an object of its own for its collider.
    if (s > 1.3) {
      rock["components"] = Json::array({{{"type", "SphereCollider"}, {"radius", 1.1}, {"center", vec(0.15, 0.4, 0)}}});
      rock["layer"] = kRockLayer;
      add(root, rock);
    }
  }
  c.scenery->add(group);
}

/// Fence panels along the road, merged into the level's scenery model.
void fence(LevelCtx& c, double from, double to) {
  double step = 2.0 / c.route.length;
  for (int side : {-1, 1})
    for (double f = from; f <= to; f += step) {
      V2 p;
      double yaw;
      c.route.sample(f, p, yaw);
      V2 q = p + sideOf(yaw, side * (c.width / 2 + 2.5));
      c.models->add(modelPart("Fence", "fence", vec(q.x, 0, q.z), vec(0, yaw + 90, 0)));
    }
}

void coin(LevelCtx& c, Json& root, double f, int n) {
  V2 p;
  double yaw;
  c.route.sample(f, p, yaw);
  V2 q = p + sideOf(yaw, (n % 3 - 1) * 1.8);
  Json award = trigger("Coin", vec(q.x, 1.4, q.z), yaw, vec(2.4, 2.4, 2.4));
  award["components"].push_back({{"type", "AwardTrigger"}, {"itemType", "CoinAward"}, {"awardScore", 100}, {"playAudio", true},
                                 {"awardAudioSource", refTo("coinSound")}});
  // The coin turns itself: no child to carry along each frame.
  Json spin = modelPart("Coin Model", "coin", vec(0, 0, 0), nullptr, vec(1.3, 1.3, 1.3));
  spin["layer"] = kPickupLayer;
  spin["components"].push_back({{"type", "Turntable"}, {"degreesPerSecond", 120}});
  add(award, spin);
  add(root, award);
}

void fuelAward(LevelCtx& c, Json& root, double f) {
  V2 p;
  double yaw;
  c.route.sample(f, p, yaw);
  Json award = trigger("Fuel Can", vec(p.x, 1.0, p.z), yaw, vec(2.6, 2.4, 2.6));
  award["components"].push_back({{"type", "AwardTrigger"}, {"itemType", "FualAward"}, {"playAudio", true},
                                 {"awardAudioSource", refTo("coinSound")}});
  Json spin = object("Spin");
  spin["components"].push_back({{"type", "Turntable"}, {"degreesPerSecond", 90}});
  Json can = meshPart("Can", "Box", c.m.fuelCan, vec(0, 0, 0), vec(0.6, 0.8, 0.35));
  Json cap = meshPart("Cap", "Cylinder", c.m.checkerBlack, vec(0.18, 0.45, 0), vec(0.12, 0.06, 0.12));
  can["layer"] = cap["layer"] = kPickupLayer;
  add(spin, can);
  add(spin, cap);
  add(award, spin);
  add(root, award);
}

void station(LevelCtx& c, Json& root, double f) {
  V2 p;
  double yaw;
  c.route.sample(f, p, yaw);
  Json st = trigger("Fuel Station", vec(p.x, 2, p.z), yaw, vec(c.width + 2, 4, 8));
  st["components"].push_back({{"type", "ItemTrigger"}});
  // The station stands at the roadside, its canopy towards the road; the volume takes the road past it.
  add(st, modelPart("Station", "fuel_station", vec(c.width / 2 + 7.5, -2, 0), vec(0, -90, 0)));
  add(root, st);
}

/// A yellow warning diamond at the right of the road, some way before the swamp,
/// its face to the oncoming truck, with a mud-brown bar across it.
void swampSign(LevelCtx& c, double f) {
  constexpr double kAhead = 36;  ///< metres before the swamp's middle
  V2 p;
  double yaw;
  c.route.sample(f - kAhead / c.route.length, p, yaw);
  V2 q = p + sideOf(yaw, c.width / 2 + 1.8);
  Json sign = object("Swamp Sign", vec(q.x, 0, q.z), vec(0, yaw, 0));
  add(sign, meshPart("Post", "Cylinder", c.m.chrome, vec(0, 1.1, 0), vec(0.1, 1.1, 0.1)));
  add(sign, meshPart("Plate", "Box", c.m.warnSign, vec(0, 2.6, -0.06), vec(1.2, 1.2, 0.06), vec(0, 0, 45)));
  add(sign, meshPart("Bar", "Box", c.m.mud, vec(0, 2.6, -0.1), vec(1.1, 0.3, 0.02)));
  c.scenery->add(sign);
}

void swamp(LevelCtx& c, Json& root, double f, uint64_t seed) {
  V2 p;
  double yaw;
  c.route.sample(f, p, yaw);
  // Long and sticky enough that a truck at speed loses a good part of it, yet a
  // third of the weakest truck's first-gear pull still beats the brake, so a truck
  // that stops in the mud drives out again (an end-to-end test drives every truck
  // out from a standstill in it: retuned trucks may need a new brake).
  constexpr double kLength = 40, kBrake = 1200;  ///< metres along the road; newton metres
  Json sw = trigger("Swamp", vec(p.x, 1.2, p.z), yaw, vec(c.width + 6, 3, kLength));
  sw["components"].push_back({{"type", "SwampTrigger"}, {"brakeMultiplier", 3}, {"brakePower", kBrake}});
  Json look = object("Swamp Look", sw["position"], sw["rotation"]);
  add(look, meshPart("Mud", "Box", c.m.mud, vec(0, -1.14, 0), vec(c.width + 8, 0.04, kLength + 2)));
  tools::Rng rng = seeded(seed * 13 + 5);
  for (int i = 0; i < 10; ++i)
    add(look, meshPart("Puddle", "Sphere", c.m.mud, vec(rng.range(-6, 6), -1.15, rng.range(-19, 19)),
                     vec(rng.range(2, 5), 0.08, rng.range(2, 6))));
  for (int i = 0; i < 40; ++i) {
    double side = i % 2 ? 1 : -1;
    add(look, meshPart("Reed", "Cylinder", c.m.reed, vec(side * rng.range(c.width / 2 + 1.5, c.width / 2 + 4.5), -0.6, rng.range(-19, 19)),
                     vec(0.08, rng.range(0.5, 0.9), 0.08), vec(rng.range(-10, 10), 0, rng.range(-10, 10))));
  }
  c.scenery->add(look);
  add(root, sw);
  swampSign(c, f);
}

void crates(LevelCtx& c, Json& root, double crateAt, double zoneAt) {
  V2 p;
  double yaw;
  for (int i = 0; i < 3; ++i) {
    c.route.sample(crateAt + i * 4.0 / c.route.length, p, yaw);
    V2 q = p + sideOf(yaw, (i - 1) * 1.3);
    // On the flat road, settled: asleep until the truck reaches them.
    Json crate = meshPart("Crate", "Box", c.m.crate, vec(q.x, 0.6, q.z), vec(1.2, 1.2, 1.2), vec(0, yaw + 10 * i, 0));
    crate["tag"] = "Item";
    crate["components"].push_back({{"type", "BoxCollider"}, {"size", vec(1, 1, 1)}});
    // Wood on the ground grips (1.0 against the ground's 0.5); a crate that stops rests
    // a quarter second before it sleeps, so it is still again soon after the truck has passed.
    crate["components"].push_back({{"type", "Rigidbody"}, {"mass", 60}, {"startAsleep", true}, {"friction", 1.0},
                                   {"sleepDelay", 0.25}});
    crate["components"].push_back({{"type", "Item"}, {"score", 25}});
    add(root, crate);
  }
  c.route.sample(zoneAt, p, yaw);
  Json zone = trigger("Item Zone", vec(p.x, 1.5, p.z), yaw, vec(c.width + 4, 3, 10));
  zone["components"].push_back({{"type", "ItemTrigger"}});
  double hw = c.width / 2 + 2;
  for (int s : {-1, 1}) {
    add(zone, meshPart("Zone Line", "Box", c.m.zone, vec(s * hw, -1.44, 0), vec(0.3, 0.03, 10)));
    add(zone, meshPart("Zone Line", "Box", c.m.zone, vec(0, -1.44, s * 5), vec(2 * hw, 0.03, 0.3)));
    add(zone, modelPart("Cone", "traffic_cone", vec(s * (hw + 0.6), -1.5, 4.5)));
    add(zone, modelPart("Cone", "traffic_cone", vec(s * (hw + 0.6), -1.5, -4.5)));
  }
  add(root, zone);
}

void finish(LevelCtx& c, Json& root) {
  V2 p;
  double yaw;
  c.route.sample(1 - 14 / c.route.length, p, yaw);
  Json fin = trigger("Finish", vec(p.x, 2.5, p.z), yaw, vec(c.width + 6, 5, 2));
  fin["components"].push_back({{"type", "FinishTrigger"}, {"FinishMenu", refTo("finishPanel")}, {"AwardedScore", 4300}});
  Json look = object("Arch", fin["position"], fin["rotation"]);
  double half = c.width / 2 + 2;
  int squares = 10;
  double sq = 2 * half / squares;
  add(fin, modelPart("Arch", "finish_arch", vec(0, -2.5, 0)));
  for (int i = 0; i < squares; ++i)
    add(look, meshPart("Line", "Box", i % 2 ? c.m.checkerBlack : c.m.checkerWhite, vec(-half + sq * (i + 0.5), -2.46, 0), vec(sq, 0.02, 1.2)));
  c.near->add(look);
  add(root, fin);
}

void trailer(LevelCtx& c, Json& root, V2 start, double yaw) {
  // Parked behind the truck's start with its drawbar at the truck's tail: the truck is hitched as it starts.
  V2 back = start + V2{std::sin(yaw * kPi / 180), std::cos(yaw * kPi / 180)} * -8.6;
  Json t = object("Trailer", vec(back.x, 1.05, back.z), vec(0, yaw, 0));
  t["id"] = "trailer";
  t["components"].push_back({{"type", "Rigidbody"}, {"mass", 1400}, {"angularDrag", 0.5}});
  t["components"].push_back({{"type", "BoxCollider"}, {"size", vec(2.3, 0.5, 7.0)}, {"center", vec(0, 0, -0.4)}});
  t["components"].push_back({{"type", "ConfigurableJoint"}, {"enabled", false}, {"anchor", vec(0, -0.1, 4.4)}, {"angularXMotion", "Limited"},
                   {"lowAngularXLimit", -25}, {"highAngularXLimit", 25}, {"angularZMotion", "Limited"}, {"angularZLimit", 20}});
  Json wc = Json::array(), wt = Json::array();
  int n = 0;
  for (double z : {-2.3, -3.4})
    for (int s : {-1, 1}) {
      std::string id = "trw" + std::to_string(n), mid = "trm" + std::to_string(n);
      ++n;
      Json w = object("Trailer Wheel", vec(s * 1.05, -0.35, z));
      w["id"] = id;
      w["components"].push_back({{"type", "WheelCollider"}, {"radius", 0.5}, {"suspensionDistance", 0.25}, {"spring", 50000},
                                 {"damper", 5000}, {"mass", 40}});
      add(t, w);
      Json model = object("Trailer Wheel Model", vec(s * 1.05, -0.55, z));
      model["id"] = mid;
      add(model, meshPart("Tyre", "Cylinder", c.m.tyre, vec(0, 0, 0), vec(1.0, 0.2, 1.0), vec(0, 0, 90)));
      add(model, meshPart("Rim", "Cylinder", c.m.rim, vec(s * 0.18, 0, 0), vec(0.55, 0.03, 0.55), vec(0, 0, 90)));
      add(t, model);
      wc.push_back(refTo(id));
      wt.push_back(refTo(mid));
    }
  t["components"].push_back({{"type", "Trailer"}, {"Wheel_Colliders", wc}, {"Wheel_Transforms", wt}, {"centerOfMass", vec(0, -0.2, -0.6)}});
  add(t, meshPart("Deck", "Box", c.m.fence, vec(0, 0.05, -0.4), vec(2.4, 0.25, 7.0)));
  add(t, meshPart("Frame", "Box", c.m.chassis, vec(0, -0.22, -0.4), vec(1.4, 0.3, 7.0)));
  add(t, meshPart("Drawbar", "Box", c.m.chassis, vec(0, -0.15, 3.8), vec(0.2, 0.15, 1.3)));
  for (int i = 0; i < 3; ++i)
    add(t, meshPart("Log", "Cylinder", c.m.trunk, vec((i - 1) * 0.7, 0.55 + (i == 1 ? 0.55 : 0), -0.5), vec(0.65, 3.2, 0.65), vec(90, 0, 0)));
  add(root, t);
  // The hitch volume stands on its own at the drawbar: a trigger is not part of the trailer's body.
  V2 bar = back + V2{std::sin(yaw * kPi / 180), std::cos(yaw * kPi / 180)} * 4.9;
  Json hitch = object("Hitch", vec(bar.x, 1.25, bar.z), vec(0, yaw, 0));
  hitch["components"].push_back({{"type", "BoxCollider"}, {"size", vec(2.0, 2.0, 1.6)}, {"isTrigger", true}});
  hitch["components"].push_back({{"type", "TrailerHitch"}, {"trailer", refTo("trailer")},
                                 {"onHitched", {{{"target", refTo("trailer")}, {"type", "Trailer"}, {"call", "SetActive"}, {"arg", true}}}},
                                 {"onUnhitched", {{{"target", refTo("trailer")}, {"type", "Trailer"}, {"call", "SetActive"}, {"arg", false}}}}});
  add(root, hitch);
}

/// The star thresholds of a truck level: a par time from its length at a
/// pace that dirt, hills, a trailer and the crates slow down, then slack for
/// two and three stars; rougher levels forgive more hits.
Json levelStars(const Json& design, double length) {
  const bool dirt = design.value("surface", "asphalt") == "dirt";
  const bool trailer = design.value("trailer", false);
  double pace = 11.0 - (dirt ? 2.0 : 0.0) - (trailer ? 1.5 : 0.0) - design.value("hills", 20.0) / 20.0;  // m/s
  double par = length / std::max(pace, 4.0) + (design.contains("swamp") ? 6.0 : 0.0) + (design.contains("crates") ? 8.0 : 0.0);
  auto tenth = [](double v) { return std::round(v * 10) / 10; };
  return {{"type", "LevelStars"}, {"threeStarSeconds", tenth(par * 1.25)}, {"twoStarSeconds", tenth(par * 1.8)},
          {"threeStarHits", dirt ? 1 : 0}, {"twoStarHits", dirt ? 4 : 3}};
}

}  // namespace

Json level(const Materials& m, const Json& design, int index, const std::vector<std::string>& truckFiles, Out& out) {
  Route route(design["route"]);
  double width = design.value("width", 8.0);
  uint64_t seed = design.value("seed", 1);
  Terrain terrain = makeTerrain(route, width, design.value("hills", 20.0), seed);
  LevelCtx c{m, route, terrain, width, design.value("surface", "asphalt") == "dirt", index};
  SceneryModels models;
  c.models = &models;
  Batch nearBatch, sceneryBatch;
  c.near = &nearBatch;
  c.scenery = &sceneryBatch;

  std::string n = std::to_string(index);
  // Height map and terrain mesh: the mesh samples the picture, the collider gets the same numbers.
  std::vector<uint8_t> png(kTerrainSamples * kTerrainSamples);
  for (int r = 0; r < kTerrainSamples; ++r)
    for (int col = 0; col < kTerrainSamples; ++col)
      png[size_t(kTerrainSamples - 1 - r) * kTerrainSamples + size_t(col)] = terrain.samples[size_t(r) * kTerrainSamples + size_t(col)];
  std::string heightMap = "textures/truck/terrain_" + n + ".png";
  out.png(heightMap, kTerrainSamples, kTerrainSamples, 1, png, kPngCompression);
  std::string mesh = "models/truck/terrain_" + n + ".json";
  out.json(mesh, Json{{"primitive", "terrain"}, {"heightMap", heightMap}, {"size", vec(kTerrainSize, terrain.height, kTerrainSize)},
                      {"resolution", kTerrainSamples}});

  Json root = object(design["name"].get<std::string>());
  root["id"] = "level" + n;
  root["active"] = false;
  root["components"].push_back(levelStars(design, route.length));
  Json heights = Json::array();
  for (int r = 0; r < kTerrainSamples; ++r)
    for (int col = 0; col < kTerrainSamples; ++col) heights.push_back(round3(terrain.at(col, r)));
  Json ground = object("Terrain", vec(kTerrainCorner, 0, kTerrainCorner));
  ground["components"].push_back({{"type", "TerrainCollider"}, {"resolutionX", kTerrainSamples}, {"resolutionZ", kTerrainSamples},
                                  {"cellSize", kTerrainSize / (kTerrainSamples - 1)}, {"heights", heights}});
  ground["components"].push_back({{"type", "MeshRenderer"}, {"mesh", mesh}, {"materials", {m.grass}}, {"castShadows", false}});
  add(root, ground);

  V2 start;
  double yaw;
  route.sample(0, start, yaw);
  start = start + V2{std::sin(yaw * kPi / 180), std::cos(yaw * kPi / 180)} * 6;
  Json spawn = object("Spawn Point", vec(start.x, 1.3, start.z), vec(0, yaw, 0));
  spawn["id"] = "spawn" + n;
  add(root, spawn);
  Json vehicles = Json::array();
  for (auto& f : truckFiles) vehicles.push_back(f);
  root["components"].push_back({{"type", "VehicleSpawner"}, {"vehicles", vehicles}, {"spawnPoint", refTo("spawn" + n)}});
  Json waypoints = Json::array();
  for (auto& p : route.points) waypoints.push_back(vec(p.x, 0, p.z));
  root["components"].push_back({{"type", "TruckRoute"}, {"waypoints", waypoints}});
  // Off the ground's edge the truck goes back to the road: the ground ends at half its size.
  root["components"].push_back({{"type", "RoadReturn"}, {"areaHalfSize", kTerrainSize / 2 - 4}, {"roadHalfWidth", width / 2 + 1.5},
                                {"fade", refTo("fade")}});

  road(c, root);
  crates(c, root, design["crates"].get<double>(), design["itemZone"].get<double>());
  int k = 0;
  for (auto& f : design["coins"]) coin(c, root, f.get<double>(), k++);
  for (auto& f : design["fuel"]) fuelAward(c, root, f.get<double>());
  station(c, root, design["station"].get<double>());
  swamp(c, root, design["swamp"].get<double>(), seed);
  for (auto& f : design["fences"]) fence(c, f[0].get<double>(), f[1].get<double>());
  finish(c, root);
  if (design.value("trailer", false)) trailer(c, root, start, yaw);
  scenery(c, root, design.value("trees", 40), design.value("rocks", 20), seed);
  nearBatch.write(out, root, "level" + n + "_road", -1);
  sceneryBatch.write(out, root, "level" + n + "_scenery", kMarshLayer);
  models.write(out, root, "models/truck/level" + n + "_scenery.glb", kRockLayer);
  return root;
}

}  // namespace trucklevels
