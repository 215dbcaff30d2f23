// Every bus level can be won: the demo driver plays each level of the three
// scenes through the real physics and the bus's own controls, in the timer
// variant, and must park in the goal before the countdown ends without
// touching a failure obstacle. Runs in-process, a few levels per case so the
// cases run in parallel.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/runner.h"
#include "engine/core/log.h"
#include "game/bus/play/bus_autopilot.h"
#include "game/run_state/run_state.h"
#include "game/shared/play/common_info.h"

namespace {

struct Span {
  const char* scene;
  int first, last;
  bool night;
  friend void PrintTo(const Span& s, std::ostream* os) {
    *os << s.scene << " levels " << s.first << " to " << s.last << (s.night ? " by night" : "");
  }
};

std::string name(const ::testing::TestParamInfo<Span>& info) {
  std::string n = info.param.scene;
  std::erase(n, ' ');
  return n + "_" + std::to_string(info.param.first) + "to" + std::to_string(info.param.last) + (info.param.night ? "_night" : "");
}

/// The passengers waiting at all the stops of levels first..last of a scene, from the level description.
int passengersWaiting(const Span& s) {
  std::ifstream in(MP_BUS_LEVELS);
  nlohmann::json d = nlohmann::json::parse(in);
  for (const auto& scene : d.at("scenes")) {
    if (scene.at("scene") != s.scene) continue;
    int n = 0;
    for (int i = s.first; i <= s.last; ++i)
      for (const auto& stop : scene.at("levels").at(size_t(i)).value("stops", nlohmann::json::array())) n += stop.at(1).get<int>();
    return n;
  }
  ADD_FAILURE() << "no scene " << s.scene << " in " << MP_BUS_LEVELS;
  return -1;
}

class EveryLevel : public ::testing::TestWithParam<Span> {
 protected:
  void SetUp() override { game::resetRunState(); }
  void TearDown() override { game::resetRunState(); }
};

TEST_P(EveryLevel, TheDemoDriverWinsEachLevelInTime) {
  const Span& s = GetParam();
  game::CommonInfo::mode = "timer";
  game::CommonInfo::Leveltoload = s.first;
  game::CommonInfo::levelToUnlock = s.first + 2;
  game::CommonInfo::endIndexOfMode = s.last;
  game::CommonInfo::isOffRoadNigh = s.night;
  game::BusAutopilot::enabled = true;
  game::BusAutopilot::quitAfterLast = true;

  std::vector<std::string> lines;
  mp::Log::setGameOutput(false);
  int id = mp::Log::addObserver([&](std::string_view l) { lines.emplace_back(l); });
  mp::app::Options o;
  o.headless = true;
  o.demo = true;
  o.scene = s.scene;
  o.prefsPath = (std::filesystem::temp_directory_path() / ("mp_demo_" + std::to_string(getpid()) + ".db")).string();
  o.seconds = 400.0 * (s.last - s.first + 1);
  int code = mp::app::run(o);
  mp::Log::removeObserver(id);
  mp::Log::setGameOutput(true);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(o.prefsPath + suffix);

  std::string summary;
  for (auto& l : lines)
    if (l == "Game Win" || l == "Fail" || l == "GameLoss" || l == "Timer" || l == "animTrigger" || l == "CharTrigger") summary += l + ", ";
  EXPECT_EQ(code, 0);
  auto count = [&](const char* l) { return std::count(lines.begin(), lines.end(), l); };
  EXPECT_EQ(count("Game Win"), s.last - s.first + 1) << "every level won: " << summary;
  EXPECT_EQ(count("Fail"), 0) << "no obstacle touched";
  EXPECT_EQ(count("GameLoss"), 0) << "no countdown ran out";
  EXPECT_EQ(game::CommonInfo::Leveltoload, s.last) << "played to the last level";
  if (std::string(s.scene) != "Parking Mode city") {
    // Every stop is served (one or more per level), and every waiting passenger boards.
    EXPECT_GE(count("animTrigger"), s.last - s.first + 1);
    EXPECT_EQ(count("CharTrigger"), passengersWaiting(s)) << "passengers boarded: " << summary;
  }
}

INSTANTIATE_TEST_SUITE_P(ParkingCity, EveryLevel,
                         ::testing::Values(Span{"Parking Mode city", 0, 4, false}, Span{"Parking Mode city", 5, 9, false},
                                           Span{"Parking Mode city", 10, 14, false},
                                           Span{"Parking Mode city", 15, 19, false}),
                         name);
INSTANTIATE_TEST_SUITE_P(PickupCity, EveryLevel,
                         ::testing::Values(Span{"PickUP Mode City", 0, 4, false}, Span{"PickUP Mode City", 5, 9, false}),
                         name);
INSTANTIATE_TEST_SUITE_P(Offroad, EveryLevel,
                         ::testing::Values(Span{"Pickup MOde Offroad", 0, 4, false}, Span{"Pickup MOde Offroad", 5, 9, false},
                                           Span{"Pickup MOde Offroad", 10, 14, true},
                                           Span{"Pickup MOde Offroad", 15, 19, true}),
                         name);

}  // namespace
