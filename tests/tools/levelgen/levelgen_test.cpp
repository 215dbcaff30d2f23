// The level tool: the committed bus level content is exactly what the tool
// makes of the committed descriptions, the result checks clean, and bad
// descriptions are refused with where and what.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "../../support/process_run.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which the JSON parser rejects by throwing,
// so a missing content file fails the test that reads it.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Returns an existing, empty folder. Asking for the same name again in one process wipes what was
// there, which lets a loop reuse one name for case after case. The caller removes the folder when
// done.
fs::path scratch(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("mp_levelgen_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

TEST(Levelgen, TheCommittedContentIsTheToolsOutput) {
  const std::string tool = std::string(MP_LEVELGEN_EXE) + " " + MP_LEVELGEN_DESCRIPTION;
  // The tool makes its files again from the committed description and compares them with the
  // content folder, so editing either side without the other fails here.
  auto check = mp::test::runCommand(tool + " --check " + MP_CONTENT_DIR);
  EXPECT_EQ(check.code, 0) << check.err
                           << "run build/tools/levelgen/levelgen tools/levelgen/levels/bus_levels.json content";
  auto list = mp::test::runCommand(tool + " --list");
  // The list is parsed below, so a failed run stops the test instead of reporting every scene as
  // absent.
  ASSERT_EQ(list.code, 0) << list.err;
  std::set<std::string> files;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) files.insert(line);
  // Three scenes are named below, so more than three entries means the tool lists other output
  // besides them.
  EXPECT_GT(files.size(), 3u);
  for (const char* scene : {"Parking Mode city", "PickUP Mode City", "Pickup MOde Offroad"})
    EXPECT_EQ(files.count("scenes/" + std::string(scene) + ".json"), 1u) << scene;
}

// The ids that a DaylightOnly anywhere under `o` hides at night.
void dayOnlyTargets(const nlohmann::json& o, std::set<std::string>& ids) {
  // The component hides the object its target refers to, which need not be the one that carries
  // it, so the ids are collected rather than the objects marked. at() throws when a DaylightOnly
  // has no target, which fails the test.
  if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
    for (const auto& c : *cs)
      if (c.value("type", "") == "DaylightOnly") ids.insert(c.at("target").at("ref").get<std::string>());
  // Children are searched whether or not this object had a match, as a component may sit at any
  // depth.
  if (auto k = o.find("children"); k != o.end() && k->is_array())
    for (const auto& c : *k) dayOnlyTargets(c, ids);
}

// Counts the objects made from `tmpl` under `o`, and those of them inside an
// object whose id is one of `within`.
void countTemplate(const nlohmann::json& o, const std::string& tmpl, const std::set<std::string>& within,
                   bool inside, int& all, int& in) {
  // An object whose own id is in the set counts as inside too. The flag is passed by value: once
  // true it holds for everything below, but it does not carry over to siblings.
  inside = inside || within.count(o.value("id", "")) > 0;
  // An object without a template reads as an empty text and does not match. Since `in` grows only
  // together with `all`, the two are equal exactly when every match lies inside.
  if (o.value("template", "") == tmpl) {
    ++all;
    in += inside ? 1 : 0;
  }
  if (auto c = o.find("children"); c != o.end() && c->is_array())
    for (const auto& k : *c) countTemplate(k, tmpl, within, inside, all, in);
}

TEST(Levelgen, OffRoadSunbeamsAreHiddenOnTheNightDrive) {
  auto scene = nlohmann::json::parse(slurp(fs::path(MP_CONTENT_DIR) / "scenes" / "Pickup MOde Offroad.json"));
  // "dayMap" is put in by hand, so objects below it count as hidden at night even if no
  // DaylightOnly names it.
  std::set<std::string> dayOnly{"dayMap"};
  // Must finish for the whole scene before the counting starts, because a component in a later
  // object can target an earlier one.
  for (const auto& o : scene.at("objects")) dayOnlyTargets(o, dayOnly);
  int all = 0, in = 0;
  for (const auto& o : scene.at("objects")) countTemplate(o, "templates/settings/light_shafts.json", dayOnly, false, all, in);
  // Without this, a scene with no light shafts would pass as 0 of 0.
  EXPECT_GT(all, 0);
  EXPECT_EQ(in, all) << "light shafts that stay at night shine in the night sky";
}

// Windows keep one size on every building: a wall's texture repeats by whole
// bays and floors (four bays and two floors to an image) rather than spanning
// the face, where a tall block got storeys of ten metres and more.
TEST(Levelgen, FacadesRepeatByBayAndFloorOnEveryWall) {
  int walls = 0;
  for (auto& e : fs::directory_iterator(fs::path(MP_CONTENT_DIR) / "meshes" / "bus")) {
    if (e.path().filename().string().find("_walls") == std::string::npos) continue;
    auto m = nlohmann::json::parse(slurp(e.path()));
    const auto &pos = m.at("positions"), &uv = m.at("uvs");
    // Positions hold three numbers to a vertex and uvs two. The reads below index both by the same
    // vertex, so a mismatch has to stop the test first.
    ASSERT_EQ(pos.size() / 3, uv.size() / 2) << e.path();
    // Advances one face at a time; the bound leaves out an incomplete last face instead of reading
    // past the end.
    for (size_t q = 0; q + 4 <= pos.size() / 3; q += 4) {  // a face is four corners: (0,0) (1,0) (1,1) (0,1)
      // Coordinate a (0 for X, 1 for Y, 2 for Z) of corner k of the current face.
      auto p = [&](size_t k, int a) { return pos[(q + k) * 3 + size_t(a)].get<double>(); };
      // Corners 0 and 2 are diagonal, so equal heights mean the face lies flat.
      if (std::abs(p(0, 1) - p(2, 1)) < 1e-6) continue;  // top or bottom
      // The width is measured in the XZ plane from corner 0 to corner 1, which is right for walls
      // at any angle and not just those along an axis.
      double across = std::hypot(p(1, 0) - p(0, 0), p(1, 2) - p(0, 2)), up = std::abs(p(2, 1) - p(1, 1));
      // The difference between the diagonal corners is how many times the image repeats across the
      // face, and below it, up the face.
      double us = uv[(q + 2) * 2].get<double>() - uv[q * 2].get<double>();
      double vs = uv[(q + 2) * 2 + 1].get<double>() - uv[q * 2 + 1].get<double>();
      // Both repeats are divisors below, and a negative one would mean a mirrored image.
      ASSERT_GT(us, 0) << e.path();
      ASSERT_GT(vs, 0) << e.path();
      // A wall 24 m wide and 12 m high with us and vs both 2 shows eight bays and four floors: 24
      // / 8 = 3 m a bay and 12 / 4 = 3 m a storey, both within the limits.
      double bay = across / (us * 4), storey = up / (vs * 2);
      EXPECT_TRUE(bay > 2.4 && bay < 4.0 && storey > 2.6 && storey < 4.0)
          << e.path().filename() << " face " << q / 4 << ": bays of " << bay << " m, storeys of " << storey << " m";
      // Whole bays and floors, so a wall ends between windows, never through one.
      EXPECT_NEAR(us * 4, std::round(us * 4), 1e-9) << e.path().filename();
      // A vs of 2.5 is exactly five floors and passes; 2.6 would be 5.2 floors and miss by 0.2.
      EXPECT_NEAR(vs * 2, std::round(vs * 2), 1e-9) << e.path().filename();
      ++walls;
    }
  }
  // Guards against passing with nothing measured, for instance if the mesh files were renamed and
  // the filter matched none.
  EXPECT_GT(walls, 100);
}

TEST(Levelgen, BadDescriptionsAreRefusedWithWhereAndWhat) {
  struct Case {
    const char* level;
    const char* message;
  };
  // Each level is the only one of the only scene, hence the /scenes/0/levels/0 prefix. A slanting
  // leg, which changes both X and Z, is reported at the point that ends it: [0,0] to [10,40] gives
  // route/1. The leg to [0,15] is 15 m long, short of the 20 m needed.
  const Case cases[] = {
      {R"({"route": [[0,0]]})", "/scenes/0/levels/0/route: expected at least two"},
      {R"({"route": [[0,0],[10,40]]})", "/scenes/0/levels/0/route/1: streets run along X or Z"},
      {R"({"route": [[0,0],[0,15]]})", "the last leg (into the bay) must be at least 20 m"},
      {R"({"route": [[0,0],[0,40]], "bay": 2.5})", "/scenes/0/levels/0/bay: a bay narrower than 3.4 m"},
      {R"({"theme": "moon", "route": [[0,0],[0,40]]})", "/scenes/0/levels/0/theme"},
  };
  for (const Case& c : cases) {
    fs::path dir = scratch("bad");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool opens the file.
    std::ofstream(dir / "bus_levels.json")
        << R"({"buses": [], "scenes": [{"scene": "S", "manager": "PikcupManager", "levels": [)" << c.level << "]}]}";
    auto r = mp::test::runCommand(std::string(MP_LEVELGEN_EXE) + " " + (dir / "bus_levels.json").string() + " " +
                                  dir.string() + " --out " + (dir / "out").string());
    EXPECT_EQ(r.code, 1) << c.level;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out" / "scenes")) << "nothing is written";
    fs::remove_all(dir);
  }
}

TEST(Levelgen, NamesThatEscapeTheFolderAndNumbersOutOfRangeAreRefusedByField) {
  // Each case changes one field of a small good description.
  const std::string level = R"({"route": [[0,0],[0,40]]})";
  struct Case {
    const char* what;
    // These are pieces of raw JSON pasted into the description, so a scene has to bring its own
    // quotes.
    std::string buses, scene, level, message;
  };
  const std::string bus = R"({"name": "Bus1", "paint": [1, 0.5, 0]})";
  // Messages show large values in the style of numberText(): 1e12 is spelled out as 1000000000000,
  // while 1e300 is past its 1e15 limit and appears as 1e+300. The escape in the control character
  // case is decoded when the file is parsed and escaped again for the message.
  const Case cases[] = {
      {"a scene name that climbs out of --out", bus, R"("../../escaped")", level,
       "/scenes/0/scene: \"../../escaped\" becomes a file name"},
      {"a bus name with a folder", R"({"name": "sub/Bus1", "paint": [1, 0.5, 0]})", R"("S")", level,
       "/buses/0/name: \"sub/Bus1\" becomes a file name"},
      {"a control character in a name", bus, R"("S\u001b[2J")", level, "/scenes/0/scene: \"S\\u001b[2J\" has a control character"},
      {"a paint beyond 0..1", R"({"name": "Bus1", "paint": [1, 0.5, 7]})", R"("S")", level, "/buses/0/paint/2: 7 is outside 0 to 1"},
      {"a huge count", bus, R"("S")", R"({"route": [[0,0],[0,40]], "parked": 1e12})",
       "/scenes/0/levels/0/parked: 1000000000000 is outside 0 to 50"},
      {"a negative count", bus, R"("S")", R"({"route": [[0,0],[0,40]], "coins": -3})", "/scenes/0/levels/0/coins: -3 is outside 0 to 50"},
      {"a count with a fraction", bus, R"("S")", R"({"route": [[0,0],[0,40]], "coins": 2.5})",
       "/scenes/0/levels/0/coins: 2.5 is not a whole number"},
      {"a time beyond any level", bus, R"("S")", R"({"route": [[0,0],[0,40]], "time": 1e300})", "/scenes/0/levels/0/time: 1e+300 is outside"},
      {"a route point far away", bus, R"("S")", R"({"route": [[0,0],[0,1e308]]})", "/scenes/0/levels/0/route/1/1: 1e+308 is outside"},
      {"a gate that is not a pair", bus, R"("S")", R"({"route": [[0,0],[0,40]], "gates": [[10]]})",
       "/scenes/0/levels/0/gates/0: expected [a, b]"},
      {"a stop with a million people", bus, R"("S")", R"({"route": [[0,0],[0,40]], "stops": [[20, 1000000]]})",
       "/scenes/0/levels/0/stops/0/1: 1000000 is outside 0 to 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path dir = scratch("hostile");
    std::ofstream(dir / "bus_levels.json") << R"({"buses": [)" << c.buses << R"(], "scenes": [{"scene": )" << c.scene
                                           << R"(, "manager": "PikcupManager", "levels": [)" << c.level << "]}]}";
    auto r = mp::test::runCommand(std::string(MP_LEVELGEN_EXE) + " " + (dir / "bus_levels.json").string() + " " + dir.string() +
                                  " --out " + (dir / "out").string());
    EXPECT_EQ(r.code, 1);
    // Requires the field's pointer to follow directly after the full path of the description, so
    // the right words about the wrong field do not pass.
    EXPECT_NE(r.err.find((dir / "bus_levels.json").string() + ": " + c.message), std::string::npos) << r.err;
    // Stricter than the test above: not even an empty output folder may be left behind.
    EXPECT_FALSE(fs::exists(dir / "out")) << "nothing is written";
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escaped.json")) << "nothing outside --out either";
    fs::remove_all(dir);
  }
}

}  // namespace
