/*
 * Builds the preference-store key strings for bus ownership, unlocks, level progress, stars,
 * controls and hints. The functions are pure: text and numbers go in, a string comes out, and the
 * caller reads or writes the store. One family glues its parts together with no separator, the
 * other uses dotted names starting with "mp.". A stored value is found again only under the exact
 * same string, so changing a word, the order of parts or the spelling of a flag orphans what
 * players have saved.
 */
#include "game/play/pref_keys.h"

#include <fmt/format.h>

#include "game/play/common_info.h"

namespace game::keys {

namespace {
// Reserves the full length first, so the two appends need at most one allocation.
std::string join(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a).append(b);
  return s;
}
std::string indexed(std::string_view word, int n) { return join(word, std::to_string(n)); }
}  // namespace

std::string busOwned(std::string_view busName) { return std::string(busName); }
std::string remainingAds(std::string_view busName) { return join(busName, CommonInfo::WATCH_AD_TO_UNLCOK); }
std::string optionUnlock(std::string_view optionName, std::string_view busName) { return join(optionName, busName); }
// The bus comes first here, while optionUnlock() puts the option first; swapping either order
// would look up a different key.
std::string optionChoice(std::string_view busName, std::string_view optionKind) { return join(busName, optionKind); }

// For scene "City", mode "Easy", night and end index 9 the key is "CityEasyTrue9". The capitalised
// "True" and "False" are part of the stored key.
std::string levelProgress(std::string_view sceneName, std::string_view mode, bool night, int endIndex) {
  return join(join(sceneName, mode), join(night ? "True" : "False", std::to_string(endIndex)));
}

std::string level(int n) { return indexed("Level", n); }
std::string minutes(int n) { return indexed("Minutes", n); }
std::string seconds(int n) { return indexed("Seconds", n); }
std::string first(int n) { return indexed("First", n); }
std::string truck(int n) { return indexed("Truck", n); }
std::string truckColor(int n) { return indexed("TruckColor", n); }
std::string engine(int n) { return indexed("Engine", n); }
std::string speed(int n) { return indexed("Speed", n); }
std::string fuel(int n) { return indexed("Fuel", n); }

std::string busStars(std::string_view sceneName, std::string_view mode, bool night, int index) {
  return fmt::format("mp.stars.bus.{}.{}.{}.{}", sceneName, mode, night ? "night" : "day", index);
}
std::string truckStars(int n) { return fmt::format("mp.stars.truck.{}", n); }
std::string controlKey(std::string_view action) { return fmt::format("mp.controls.key.{}", action); }
std::string controlPad(std::string_view action) { return fmt::format("mp.controls.pad.{}", action); }
std::string hintsSeen(std::string_view game) { return fmt::format("mp.hints.{}", game); }

}  // namespace game::keys
