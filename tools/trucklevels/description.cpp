// The truck description checked by field before any of it is read.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include <initializer_list>
#include <stdexcept>

#include "tools/common/description.h"
#include "tools/common/truck_catalogue.h"

#include "tools/trucklevels/trucklevels.h"

namespace trucklevels {

/// Every field the generator reads, checked before it reads any: names, kinds
/// and numbers in their ranges (fractions of the route, metres, counts), so a
/// hostile description is refused by field instead of building gigabytes or
/// writing outside the content folder.
void checkDescription(const Json& desc) {
  // Returns from the lambda at the first kind that matches, so anything after the loop runs only
  // for a refused value.
  auto oneOf = [](const Json& j, const char* key, std::initializer_list<const char*> kinds, const std::string& where) {
    std::string v = tools::name(j, key, where);
    for (const char* k : kinds)
      if (v == k) return;
    // The separator goes in only once all holds something: the two drive kinds give "drivetrain,
    // kit", with no comma in front.
    std::string all;
    for (const char* k : kinds) all += (all.empty() ? "" : ", ") + std::string(k);
    throw std::runtime_error(where + "/" + key + ": " + tools::shown(v) + " is not one of " + all);
  };
  // The menu sells the catalogue's levels and trucks by their index in it.
  auto asCatalogued = [](const std::string& v, const char* catalogued, const std::string& at, const char* what) {
    if (v != catalogued)
      throw std::runtime_error(at + ": " + tools::shown(v) + " is not " + tools::shown(catalogued) + ", the " + what +
                               " the menu sells at this place (tools/common/truck_catalogue.h)");
  };
  auto catalogueSize = [](const Json& l, size_t n, const std::string& at, const char* what) {
    // Inequality refuses a surplus as well as a shortfall, since an entry's index is its place in
    // the menu.
    if (l.size() != n)
      throw std::runtime_error(at + ": " + std::to_string(l.size()) + " " + what + "; the menu sells " + std::to_string(n) +
                               " (tools/common/truck_catalogue.h)");
  };
  if (!desc.is_object()) throw std::runtime_error("expected an object with \"trucks\" and \"levels\"");
  const Json& trucks = tools::list(desc, "trucks", 1, 16, "");
  for (size_t i = 0; i < trucks.size(); ++i) {
    const std::string at = "/trucks/" + std::to_string(i);
    const std::string name = tools::name(trucks[i], "name", at);
    const std::string file = tools::fileName(trucks[i], "file", at);
    // Past the catalogue's end there is no entry to compare with, and indexing it would read
    // outside the array. Such a truck still has its fields checked, and the count check at the end
    // refuses the list.
    if (i < tools::trucks::kTrucks.size()) {
      asCatalogued(name, tools::trucks::kTrucks[i].name, at + "/name", "truck");
      asCatalogued(file, tools::trucks::kTrucks[i].file, at + "/file", "truck's template");
    }
    oneOf(trucks[i], "drive", {"drivetrain", "kit"}, at);
    oneOf(trucks[i], "back", {"flatbed", "tipper", "box", "tank"}, at);
    const Json& paint = tools::list(trucks[i], "paint", 3, 3, at);
    // A second component of 1.5 on the first truck is reported at /trucks/0/paint/1.
    for (size_t k = 0; k < 3; ++k) (void)tools::number(paint[k], 0, 1, at + "/paint/" + std::to_string(k));
    (void)tools::count(trucks[i], "wheels", 4, 4, 6, at);
  }
  const Json& levels = tools::list(desc, "levels", 1, 16, "");
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string at = "/levels/" + std::to_string(i);
    const Json& l = levels[i];
    const std::string name = tools::name(l, "name", at);
    // An absent surface passes, and is read as asphalt both below and in level(). Only a surface
    // that is given must be one of the two.
    if (l.contains("surface")) oneOf(l, "surface", {"asphalt", "dirt"}, at);
    // The type has to be settled here because value("trailer", false) below throws its own error,
    // without this path, for a value that cannot become a bool.
    if (l.contains("trailer") && !l["trailer"].is_boolean()) throw std::runtime_error(at + "/trailer: expected true or false");
    if (i < tools::trucks::kLevels.size()) {
      asCatalogued(name, tools::trucks::kLevels[i].name, at + "/name", "level");
      // The level card says what the road is.
      std::string terrain = l.value("surface", "asphalt") == "dirt" ? "Dirt" : "Asphalt";
      // A dirt level with a trailer becomes "Dirt, trailer", which must equal the catalogue's text
      // letter for letter.
      if (l.value("trailer", false)) terrain += ", trailer";
      if (terrain != tools::trucks::kLevels[i].terrain)
        throw std::runtime_error(at + ": its card says " + tools::shown(tools::trucks::kLevels[i].terrain) + " but the level is " +
                                 tools::shown(terrain) + " (tools/common/truck_catalogue.h)");
    }
    (void)tools::number(l, "width", 8, 4, 20, at);
    (void)tools::number(l, "hills", 20, 0, 100, at);
    // A seed of 0 passes; -1, 1.5 and "7" do not.
    if (l.contains("seed") && !l["seed"].is_number_unsigned()) throw std::runtime_error(at + "/seed: expected a whole number, 0 or more");
    // The route lies on the terrain, which is kTerrainSize across about the origin.
    const Json& route = tools::list(l, "route", 2, 64, at);
    for (size_t k = 0; k < route.size(); ++k) {
      const std::string pt = at + "/route/" + std::to_string(k);
      // The size is tested only once the point is known to be an array, and both before
      // route[k][c] is read. A bad z in the first level's fourth point is reported at
      // /levels/0/route/3/1.
      if (!route[k].is_array() || route[k].size() != 2) throw std::runtime_error(pt + ": expected [x, z]");
      for (size_t c = 0; c < 2; ++c) (void)tools::number(route[k][c], -kTerrainSize / 2, kTerrainSize / 2, pt + "/" + std::to_string(c));
    }
    // Places along the route, as fractions of its length.
    for (const char* key : {"crates", "itemZone", "station", "swamp"}) (void)tools::number(l, key, 0, 0, 1, at);
    // The range check above accepts an absent key by taking its default of 0, yet level() reads
    // these four with no default, so each must be present.
    if (!l.contains("crates") || !l.contains("itemZone") || !l.contains("station") || !l.contains("swamp"))
      throw std::runtime_error(at + ": crates, itemZone, station and swamp are each a fraction of the route");
    for (const char* key : {"coins", "fuel"}) {
      const Json& places = tools::list(l, key, 0, 64, at);
      for (size_t k = 0; k < places.size(); ++k) (void)tools::number(places[k], 0, 1, at + "/" + key + "/" + std::to_string(k));
    }
    const Json& fences = tools::list(l, "fences", 0, 64, at);
    // Only the range of each end is checked, not their order: fence() steps while f <= to, so a
    // pair with from above to places no panels.
    for (size_t k = 0; k < fences.size(); ++k) {
      const std::string f = at + "/fences/" + std::to_string(k);
      if (!fences[k].is_array() || fences[k].size() != 2) throw std::runtime_error(f + ": expected [from, to]");
      for (size_t c = 0; c < 2; ++c) (void)tools::number(fences[k][c], 0, 1, f + "/" + std::to_string(c));
    }
    (void)tools::count(l, "trees", 40, 0, 1000, at);
    (void)tools::count(l, "rocks", 20, 0, 1000, at);
  }
  // The counts come last, so a misplaced entry is reported at its own path first. With the index
  // guards above, passing both means the lists match the catalogue one for one.
  catalogueSize(trucks, tools::trucks::kTrucks.size(), "/trucks", "trucks");
  catalogueSize(levels, tools::trucks::kLevels.size(), "/levels", "levels");
}

}  // namespace trucklevels
