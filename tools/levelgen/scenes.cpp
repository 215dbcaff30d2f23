// The three bus scenes and their levels, and generate(): the whole
// description into files.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <sstream>

#include "tools/common/description.h"
#include "tools/levelgen/levelgen.h"

namespace levelgen {

namespace {

constexpr double kLevelSpacing = 1000;  ///< metres between level roots, so each has the world to itself

/// Seconds a careful driver needs: the route at 6 m/s, plus the stops and the parking.
double estimatedDrive(const LevelDesc& l) { return Route(l.route).length() / 6.0 + 10.0 * double(l.stops.size()) + 8; }

/// The star thresholds of a level, from what makes it hard: a par time from its
/// length at a steady pace, each gate threaded, each stop and its passengers and
/// the final parking, then slack for two and three stars. The timer variant's
/// countdown caps them, so three stars always leave time on the clock.
ordered levelStars(const LevelDesc& d) {
  const double pace = d.theme == "offroad" ? 5.0 : 6.5;  // m/s a careful driver holds
  double par = Route(d.route).length() / pace + 4.0 * double(d.gates.size()) + 10.0;  // 10 s to park or pull up
  for (const Stop& st : d.stops) par += 5.0 + 1.5 * st.people;
  if (d.theme == "offroad") par += 2.0 * d.rough + 0.2 * d.hills;
  const double three = std::min(par * 1.25, d.time * 0.6);
  const double two = std::max(three, std::min(par * 1.8, d.time * 0.85));
  auto tenth = [](double v) { return std::round(v * 10) / 10; };
  return {{"type", "LevelStars"}, {"threeStarSeconds", tenth(three)}, {"twoStarSeconds", tenth(two)}, {"threeStarHits", 0},
          {"twoStarHits", d.theme == "offroad" ? 2 : 1}};
}

ordered buildLevel(tools::Output& out, const Palette& pal, const SceneDesc& s, int index, ordered& dayMap, ordered& nightMap) {
  const LevelDesc& d = s.levels[size_t(index)];
  LevelBuild b;
  b.out = &out;
  b.pal = &pal;
  b.index = index;
  b.id = "L" + std::to_string(index);
  for (char c : s.scene) b.files += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c))) : '_';
  b.files += "_" + std::to_string(index);
  b.origin = {index * kLevelSpacing, 0, 0};
  b.d = &d;
  b.route = Route(d.route);
  b.root = object("Level " + std::to_string(index), b.origin);
  b.root["id"] = b.id;
  b.root["active"] = false;
  comp(b.root, levelStars(d));
  Rng rng = seeded(uint64_t(index * 7919 + 17) + uint64_t(std::hash<std::string>{}(s.scene) % 1000));
  bool pickup = !d.stops.empty();

  if (d.theme == "offroad") {
    addOffroad(b, rng);
    // Sunbeams belong to the day, but stay in the level so that only the
    // level being played keeps them busy.
    ordered beams = object("Sunbeams", {28, 6, 30});
    beams["id"] = b.id + "beams";
    kid(beams, {{"template", "templates/settings/light_shafts.json"}});
    kid(b.root, beams);
    comp(b.root, {{"type", "DaylightOnly"}, {"target", idRef(b.id + "beams")}});
  } else if (d.theme == "desert") {
    addGround(b, pal.sand, 8);
    addStreets(b, false);
    addDesert(b, rng);
  } else {
    addGround(b, pal.grass, 4);
    addStreets(b, true);
    addBuildings(b, rng);
    addStreetFurniture(b, rng, props::lamp);
  }
  addGates(b);
  addBarriers(b);
  addCoins(b);
  addStops(b, d.theme == "city");
  addBay(b);
  planRoute(b);
  (void)pickup;

  V2 d0 = b.route.dir(0);
  ordered start = object("Start", at3(b, b.route.p[0], 0.35), {0, yawOf(d0), 0});
  start["id"] = b.id + "start";
  kid(b.root, start);

  ordered way = ordered::array(), speeds = ordered::array(), stopAt = ordered::array(), stops = ordered::array();
  for (V3 w : b.waypoints) way.push_back(vec(w));
  for (double v : b.speeds) speeds.push_back(v);
  for (int i : b.stopAt) stopAt.push_back(i);
  for (auto& id : b.stopIds) stops.push_back(idRef(id));
  comp(b.root, {{"type", "LevelRoute"}, {"waypoints", way}, {"speeds", speeds}, {"stopAt", stopAt}, {"stops", stops},
                {"goal", idRef(b.id + "goal")}});

  for (auto& l : b.nightLamps) kid(nightMap, l);
  for (auto& p : b.dayProps) kid(dayMap, p);
  if (d.time < estimatedDrive(d)) {
    std::ostringstream m;
    m << "levelgen: " << s.scene << " level " << index << ": time " << d.time << " s is under the " << int(estimatedDrive(d))
      << " s a careful driver needs";
    out.warn(m.str());
  }
  return b.root;
}

void buildScene(tools::Output& out, const Palette& pal, const SceneDesc& s) {
  bool offroad = s.manager == "GameManagerOffroad";
  bool desertish = !s.levels.empty() && s.levels.back().theme == "desert";
  ordered objects = ordered::array();
  {
    ordered o = object("Demo Driver");
    comp(o, {{"type", "BusAutopilot"}, {"lastLevel", int(s.levels.size()) - 1}, {"nightCycle", s.nightCycle},
             {"nextScene", s.nextScene}});
    objects.push_back(o);
  }
  {
    ordered o = object("Render Settings");
    ordered rs = {{"type", "SceneRenderSettings"}, {"ambientLight", col(0.42, 0.44, 0.48)}, {"sun", idRef("sun")},
                  {"fog", true}, {"fogMode", "Linear"}, {"fogStartDistance", 120}, {"fogEndDistance", 420}};
    rs["skybox"] = desertish ? pal.skyDesert : pal.skyDay;
    rs["fogColor"] = desertish ? col(0.9, 0.82, 0.68) : col(0.72, 0.8, 0.9);
    comp(o, rs);
    objects.push_back(o);
  }
  {
    ordered o = object("Sun", {}, {48, -35, 0});
    o["id"] = "sun";
    comp(o, {{"type", "Light"}, {"lightType", "Directional"}, {"intensity", 1.15}, {"color", col(1, 0.97, 0.9)},
             {"shadows", "Soft"}});
    objects.push_back(o);
  }
  {
    ordered o = object("Main Camera", {0, 8, -15}, {15, 0, 0});
    o["id"] = "camera";
    o["tag"] = "MainCamera";
    comp(o, {{"type", "Camera"}, {"fieldOfView", 50}, {"nearClipPlane", 0.3}, {"farClipPlane", 480}, {"clearFlags", "Skybox"}});
    comp(o, {{"type", "AudioListener"}});
    // The driver's eyes in the bus model's cab: under its roof (2.8 m), close behind the windscreen
    // (5.5 m) and in from the side, so the view is of the road and not of the pillar beside the seat.
    comp(o, {{"type", "BusCamera"}, {"cabSeat", vec({-0.35, 2.25, 5.1})}});
    comp(o, {{"type", "Bloom"}, {"enabled", false}});
    comp(o, {{"type", "EffectLoader"}});
    o["children"] = ordered::array({{{"template", "templates/settings/level_settings.json"}}});
    objects.push_back(o);
  }
  {
    ordered o = object("Goal Arrow");
    comp(o, {{"type", "GoalArrow"}, {"arrow", idRef("arrow")}});
    // Ahead of the bus and tipped up towards the chase camera, so it reads as an arrow.
    ordered a = object("Arrow", {0, 0, 3}, {-50, 0, 0});
    a["id"] = "arrow";
    // A flat chevron, read from the chase camera above and behind.
    for (double s : {-1.0, 1.0})
      kid(a, part("Chevron", "Box", {s * 0.42, 0, 0.35}, {0.32, 0.12, 1.5}, pal.arrow, {0, -s * 40, 0}, false));
    kid(a, part("Tail", "Box", {0, 0, -0.55}, {0.28, 0.12, 1.1}, pal.arrow, {}, false));
    kid(o, a);
    objects.push_back(o);
  }
  objects.push_back(makeHud(s.reward));
  ordered dayMap = object("Day Map");
  dayMap["id"] = "dayMap";
  ordered nightMap = object("Night Map");
  nightMap["id"] = "nightMap";
  {
    ordered moon = object("Moon", {}, {40, 150, 0});
    comp(moon, {{"type", "Light"}, {"lightType", "Directional"}, {"intensity", 0.22}, {"color", col(0.55, 0.65, 1)}});
    kid(nightMap, moon);
  }
  ordered levels = object("Levels");
  ordered infos = ordered::array();
  for (int i = 0; i < int(s.levels.size()); ++i) {
    kid(levels, buildLevel(out, pal, s, i, dayMap, nightMap));
    infos.push_back({{"level", idRef("L" + std::to_string(i))}, {"startingPoint", idRef("L" + std::to_string(i) + "start")},
                     {"time", s.levels[size_t(i)].time}});
  }
  if (offroad) {
    objects.push_back(dayMap);
    objects.push_back(nightMap);
  }
  {
    ordered o = object("Game Manager");
    ordered m = {{"type", s.manager}};
    if (offroad) {
      m["dayMap"] = idRef("dayMap");
      m["nightMap"] = idRef("nightMap");
      m["sunLight"] = idRef("sun");
      m["dayMat"] = pal.skyDay;
      m["nightMat"] = pal.skyNight;
    }
    m["players"] = ordered::array({"templates/bus/Bus1.json", "templates/bus/Bus2.json", "templates/bus/Bus3.json", "templates/bus/Bus4.json"});
    m["levelInfos"] = infos;
    comp(o, m);
    objects.push_back(o);
  }
  objects.push_back(levels);
  ordered scene;
  scene["objects"] = objects;
  out.json("scenes/" + s.scene + ".json", scene);
}

}  // namespace

void generate(const Json& desc, tools::Output& result) {
  tools::Output out;
  const Palette pal = makePalette(out);
  makeSprites(out);
  makeProps(out, pal);
  const Json& buses = desc.at("buses");
  for (size_t i = 0; i < buses.size(); ++i) {
    const Json& b = buses[i];
    const std::string where = "/buses/" + std::to_string(i);
    const Json& paint = tools::list(b, "paint", 3, 3, where);
    auto c = [&](size_t k) { return tools::number(paint[k], 0, 1, where + "/paint/" + std::to_string(k)); };
    makeBus(out, pal, BusSpec{tools::fileName(b, "name", where), V3{c(0), c(1), c(2)}}, int(i));
  }
  const Json& scenes = desc.at("scenes");
  for (size_t i = 0; i < scenes.size(); ++i) {
    const Json& sj = scenes[i];
    std::string where = "/scenes/" + std::to_string(i);
    SceneDesc s;
    s.scene = tools::fileName(sj, "scene", where);
    s.manager = tools::name(sj, "manager", where);
    s.reward = sj.value("reward", true);
    s.nightCycle = sj.value("nightCycle", false);
    s.nextScene = scenes[(i + 1) % scenes.size()].at("scene").get<std::string>();
    const Json& levels = sj.at("levels");
    for (size_t k = 0; k < levels.size(); ++k) s.levels.push_back(readLevel(levels[k], where + "/levels/" + std::to_string(k)));
    buildScene(out, pal, s);
  }
  result = std::move(out);
}

}  // namespace levelgen
