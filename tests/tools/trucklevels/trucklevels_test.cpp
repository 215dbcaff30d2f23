// The truck level tool refuses a hostile description by field before it
// writes anything: names that would leave the content folder, kinds it does
// not know, numbers out of their ranges, and levels or trucks that are not the
// ones the menu sells (each case changes one field of the committed description).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../../support/process_run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

TEST(TruckLevels, AHostileDescriptionIsRefusedByFieldAndNothingIsWritten) {
  // Parsed once and left unchanged; each case edits a copy, so changes do not pile up from one
  // case to the next.
  Json good = Json::parse(std::ifstream(MP_TRUCKLEVELS_DESCRIPTION));
  struct Case {
    const char* what;
    // Edits the parsed description in place, which lets a case set, remove, swap or append
    // entries.
    std::function<void(Json&)> change;
    std::string message;
  };
  // Every message starts with the JSON pointer of the offending field, counted from 0. Swapping
  // two valid trucks is caught by position: entry 0 then says "Yellow Tipper" where "Red Hauler"
  // belongs. Appending a copy of a level makes 6 against the 5 on sale, and erasing a truck leaves
  // 3 against 4.
  const Case cases[] = {
      {"a truck file that climbs out", [](Json& d) { d["trucks"][0]["file"] = "../../../escaped"; },
       "/trucks/0/file: \"../../../escaped\" becomes a file name"},
      {"an absolute truck file", [](Json& d) { d["trucks"][1]["file"] = "/tmp/escaped"; }, "/trucks/1/file: \"/tmp/escaped\""},
      {"an unknown body", [](Json& d) { d["trucks"][0]["back"] = "rocket"; },
       "/trucks/0/back: \"rocket\" is not one of flatbed, tipper, box, tank"},
      {"half a wheel", [](Json& d) { d["trucks"][0]["wheels"] = 4.5; }, "/trucks/0/wheels: 4.5 is not a whole number"},
      {"a billion trees", [](Json& d) { d["levels"][0]["trees"] = 1e9; }, "/levels/0/trees: 1000000000 is outside 0 to 1000"},
      {"negative rocks", [](Json& d) { d["levels"][1]["rocks"] = -5; }, "/levels/1/rocks: -5 is outside 0 to 1000"},
      {"a route point off the terrain", [](Json& d) { d["levels"][0]["route"][1][0] = 1e300; },
       "/levels/0/route/1/0: 1e+300 is outside -192 to 192"},
      {"a coin past the route's end", [](Json& d) { d["levels"][0]["coins"][2] = 3; }, "/levels/0/coins/2: 3 is outside 0 to 1"},
      {"a missing station", [](Json& d) { d["levels"][0].erase("station"); }, "/levels/0: crates, itemZone, station and swamp"},
      {"a control character in a level name", [](Json& d) { d["levels"][0]["name"] = "Farm\x1b]0;owned\x07"; },
       "/levels/0/name: \"Farm\\u001b]0;owned\\u0007\" has a control character"},
      {"a level renamed away from the menu's card", [](Json& d) { d["levels"][2]["name"] = "Timber Run"; },
       "/levels/2/name: \"Timber Run\" is not \"Timber Haul\", the level the menu sells at this place"},
      {"a truck template the menu does not list", [](Json& d) { d["trucks"][3]["file"] = "green_lorry"; },
       "/trucks/3/file: \"green_lorry\" is not \"green_tanker\""},
      {"two trucks swapped", [](Json& d) { std::swap(d["trucks"][0], d["trucks"][1]); }, "/trucks/0/name: \"Yellow Tipper\" is not \"Red Hauler\""},
      {"a level the menu does not sell", [](Json& d) { d["levels"].push_back(d["levels"][0]); }, "/levels: 6 levels; the menu sells 5"},
      {"a truck missing from the showroom", [](Json& d) { d["trucks"].erase(3); }, "/trucks: 3 trucks; the menu sells 4"},
      {"a dirt road its card calls asphalt", [](Json& d) { d["levels"][0]["surface"] = "dirt"; },
       "/levels/0: its card says \"Asphalt\" but the level is \"Dirt\""},
      {"a trailer its card does not mention", [](Json& d) { d["levels"][1]["trailer"] = true; },
       "/levels/1: its card says \"Dirt\" but the level is \"Dirt, trailer\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The content folder sits one level down, with levels.json beside it, so the emptiness check
    // below sees the tool's output and not the test's own input.
    const fs::path dir = fs::temp_directory_path() / ("mp_trucklevels_" + std::to_string(getpid())) / "content";
    // Removing the parent clears both the description and the content of an earlier case or an
    // interrupted run.
    fs::remove_all(dir.parent_path());
    // The folder must exist before the check at the end, because is_empty() throws on a missing
    // path.
    fs::create_directories(dir);
    Json d = good;
    c.change(d);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool starts. dump() escapes the control characters, so that case still reaches the tool as
    // valid JSON and is refused for its content.
    std::ofstream(dir.parent_path() / "levels.json") << d.dump();
    auto r = mp::test::runCommand(std::string(MP_TRUCKLEVELS_EXE) + " " + (dir.parent_path() / "levels.json").string() + " " +
                                  dir.string());
    EXPECT_EQ(r.code, 1);
    // Matching from the file name on leaves out the temporary folder's path, yet still requires
    // the pointer to come straight after the file.
    EXPECT_NE(r.err.find("levels.json: " + c.message), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing is written";
    EXPECT_FALSE(fs::exists(dir.parent_path().parent_path() / "escaped.json"));
    fs::remove_all(dir.parent_path());
  }
}

}  // namespace
