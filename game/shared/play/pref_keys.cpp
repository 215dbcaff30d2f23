/*
 * Builds the composite preference keys by joining fixed words, names and numbers. Except for
 * busOwned, which returns the name as it is, the builders all end in join, some through indexed
 * (word, then number) or dotted (a '.' between two parts). The words and their order are the
 * storage format: change either and values already saved are no longer found.
 */
#include "game/shared/play/pref_keys.h"

namespace game::keys {

namespace {
std::string join(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a).append(b);
  return s;
}
std::string indexed(std::string_view word, int n) { return join(word, std::to_string(n)); }
std::string dotted(std::string_view a, std::string_view b) { return join(join(a, "."), b); }
}  // namespace

std::string busOwned(std::string_view busName) { return std::string(busName); }
std::string remainingAds(std::string_view busName) { return join(busName, kWatchAdToUnlcok); }
// Option "Red" on bus "City" gives "RedCity"; optionChoice puts the bus first, as in
// "CitythisFlag".
std::string optionUnlock(std::string_view optionName, std::string_view busName) { return join(optionName, busName); }
std::string optionChoice(std::string_view busName, std::string_view optionKind) { return join(busName, optionKind); }

// Scene "City", mode "timer", night and end index 4 give "CitytimerTrue4".
std::string levelProgress(std::string_view sceneName, std::string_view mode, bool night, int endIndex) {
  return join(join(sceneName, mode), join(night ? kNightTrue : kNightFalse, std::to_string(endIndex)));
}

std::string level(int n) { return indexed(kLevelWord, n); }
std::string minutes(int n) { return indexed(kMinutesWord, n); }
std::string seconds(int n) { return indexed(kSecondsWord, n); }
std::string first(int n) { return indexed(kFirstWord, n); }
std::string truck(int n) { return indexed(kTruckWord, n); }
std::string truckColor(int n) { return indexed(kTruckColorWord, n); }
std::string engine(int n) { return indexed(kEngineWord, n); }
std::string speed(int n) { return indexed(kSpeedWord, n); }
std::string fuel(int n) { return indexed(kFuelWord, n); }
// The id "3" gives the same key as truckColor(3), so both overloads reach one stored value.
std::string truckColor(std::string_view carId) { return join(kTruckColorWord, carId); }

// The nested calls put a '.' between the parts, and the prefix already ends in one:
// "mp.stars.bus.City.timer.night.4".
std::string busStars(std::string_view sceneName, std::string_view mode, bool night, int index) {
  return join(kBusStarsPrefix, dotted(dotted(dotted(sceneName, mode), night ? kStarsNight : kStarsDay), std::to_string(index)));
}
std::string truckStars(int n) { return indexed(kTruckStarsPrefix, n); }
std::string controlKey(std::string_view action) { return join(kControlKeyPrefix, action); }
std::string controlPad(std::string_view action) { return join(kControlPadPrefix, action); }
std::string hintsSeen(std::string_view kind) { return join(kHintsPrefix, kind); }

}  // namespace game::keys
