// One reset puts every static field of the games back to a fresh process's
// values, and no static field of the game's sources is left out of it.

#include "game/run_state/run_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/audio/audio_listener.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/quality_settings.h"
#include "game/bus/menus/bus_selection.h"
#include "game/bus/menus/main_menu_manager.h"
#include "game/bus/menus/rotator_zone.h"
#include "game/bus/play/bus_autopilot.h"
#include "game/bus/play/ui_manager.h"
#include "game/shared/ads/ad_manager.h"
#include "game/shared/play/common_info.h"
#include "game/shared/settings/example_class.h"
#include "game/truck/menus/splash.h"
#include "kits/buscar/controller_settings.h"
#include "kits/buscar/drive_input.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using mp::buscar::ControllerSettings;
using mp::buscar::TouchInput;

// Leaves a changed value in each listed static field, calls resetRunState() once, and checks that
// each field reads as a new process would have it. A second test reads the sources as text and
// compares the static fields declared there with the same list, in both directions. Both tests
// draw on fields(), so one new row there covers a new field in both. Building that table needs an
// Engine, which has to outlive it because some rows create live objects when they run.
struct Field {
  const char* name;                ///< as declared: Class::field
  std::function<void()> dirty;     ///< leaves a value a run could leave
  std::function<bool()> isFresh;   ///< the value a fresh process starts with
};

/// Every static field, with what a run may leave in it. The scene singletons
/// get a live object of an engine that `world` keeps.
std::vector<Field> fields(mp::Engine& world) {
  // The type cannot be deduced from an argument, so rows call this as live.operator()<T>(). Rows
  // capture it by copy, but the copy still refers to `world`, so a row must not run after that
  // engine is gone. The object is switched off before the component is added; the other order
  // would add it to an active object.
  auto live = [&world]<class T>() {
    mp::SceneObject* o = world.createObject("Live");
    o->setActive(false);  // a behaviour of the type, without its hooks
    return o->addComponent<T>();
  };
  // Fresh does not mean zero throughout: rewardCategory starts at UnlockBus and the volume at 1,
  // so each row states its own starting value. For flags, stickers, steerings and horns, emplace()
  // leaves a present but default-built value, which already counts as dirty because fresh means
  // absent. The last two names have no "::", which is how the source scan knows to pass over them.
  return {
      {"CommonInfo::Leveltoload", [] { CommonInfo::Leveltoload = 4; }, [] { return CommonInfo::Leveltoload == 0; }},
      {"CommonInfo::levelToUnlock", [] { CommonInfo::levelToUnlock = 6; }, [] { return CommonInfo::levelToUnlock == 0; }},
      {"CommonInfo::endIndexOfMode", [] { CommonInfo::endIndexOfMode = 9; }, [] { return CommonInfo::endIndexOfMode == 0; }},
      {"CommonInfo::startIndexOfMode", [] { CommonInfo::startIndexOfMode = 10; }, [] { return CommonInfo::startIndexOfMode == 0; }},
      {"CommonInfo::isOffRoadNigh", [] { CommonInfo::isOffRoadNigh = true; }, [] { return !CommonInfo::isOffRoadNigh; }},
      {"CommonInfo::mode", [] { CommonInfo::mode = "timer"; }, [] { return CommonInfo::mode.empty(); }},
      {"CommonInfo::currentBusName", [] { CommonInfo::currentBusName = "Bus2"; }, [] { return CommonInfo::currentBusName.empty(); }},
      {"CommonInfo::rewardCategory", [] { CommonInfo::rewardCategory = RewardCategory::Nothing; },
       [] { return CommonInfo::rewardCategory == RewardCategory::UnlockBus; }},
      {"CommonInfo::flags", [] { CommonInfo::flags.emplace(); }, [] { return !CommonInfo::flags; }},
      {"CommonInfo::stickers", [] { CommonInfo::stickers.emplace(); }, [] { return !CommonInfo::stickers; }},
      {"CommonInfo::steerings", [] { CommonInfo::steerings.emplace(); }, [] { return !CommonInfo::steerings; }},
      {"CommonInfo::horns", [] { CommonInfo::horns.emplace(); }, [] { return !CommonInfo::horns; }},
      {"CommonInfo::busNames", [] { CommonInfo::busNames = std::vector<std::string>{"Bus1"}; }, [] { return !CommonInfo::busNames; }},
      {"UIManager::instance", [=] { UIManager::instance = live.operator()<UIManager>(); },
       [] { return UIManager::instance == mp::Ref<UIManager>(); }},
      {"MainMenuManager::instance", [=] { MainMenuManager::instance = live.operator()<MainMenuManager>(); },
       [] { return MainMenuManager::instance == mp::Ref<MainMenuManager>(); }},
      {"BusSelection::instnace", [=] { BusSelection::instnace = live.operator()<BusSelection>(); },
       [] { return BusSelection::instnace == mp::Ref<BusSelection>(); }},
      {"RotatorZone::instance", [=] { RotatorZone::instance = live.operator()<RotatorZone>(); },
       [] { return RotatorZone::instance == mp::Ref<RotatorZone>(); }},
      {"AdManager::instance", [=] { AdManager::instance = live.operator()<AdManager>(); },
       [] { return AdManager::instance == mp::Ref<AdManager>(); }},
      {"BusAutopilot::enabled", [] { BusAutopilot::enabled = true; }, [] { return !BusAutopilot::enabled; }},
      {"BusAutopilot::quitAfterLast", [] { BusAutopilot::quitAfterLast = true; }, [] { return !BusAutopilot::quitAfterLast; }},
      {"MainUtility::developerKeys", [] { MainUtility::developerKeys = true; }, [] { return !MainUtility::developerKeys; }},
      {"ExampleClass::sceneView", [] { ExampleClass::sceneView = true; }, [] { return !ExampleClass::sceneView; }},
      {"ControllerSettings::mainControllerType",
       [] { ControllerSettings::mainControllerType = mp::buscar::MainControllerType::Mobile; },
       [] { return ControllerSettings::mainControllerType == mp::buscar::MainControllerType::Keyboard; }},
      {"ControllerSettings::mobileControllerType",
       [] { ControllerSettings::mobileControllerType = mp::buscar::MobileControllerType::Joystick; },
       [] { return ControllerSettings::mobileControllerType == mp::buscar::MobileControllerType::TouchScreen; }},
      {"TouchInput::current", [] { TouchInput::current.throttle = 1; TouchInput::current.steer = -0.5f; },
       [] { return TouchInput::current.throttle == 0 && TouchInput::current.steer == 0 && TouchInput::current.brake == 0 &&
                   !TouchInput::current.handbrake; }},
      {"AudioListener volume", [] { mp::AudioListener::setVolume(0.25f); }, [] { return mp::AudioListener::volume() == 1; }},
      {"QualitySettings level", [] { mp::QualitySettings::setQualityLevel(5); },
       [] { return mp::QualitySettings::qualityLevel() == mp::QualitySettings::kDefaultLevel; }},
  };
}

/// Static fields that are wiring, set once when types register, not run state.
const std::set<std::string> kWiring = {
    "RewardReceivers::updateCoins", "RewardReceivers::unlockStickers", "RewardReceivers::unlockBus"};

TEST(RunState, OneResetBringsBackEveryFieldAsAFreshProcessHasIt) {
  // Declared outside both loops, so the objects behind the instance fields still exist when the
  // reset runs. The check then sees what the reset did, not the loss of the objects.
  mp::Engine world;
  for (const Field& f : fields(world)) {
    f.dirty();
    // Guards against an empty check: if dirty() happened to write the starting value, the test
    // after the reset would pass even for a field the reset forgets. ASSERT ends the test here,
    // before that can mislead.
    ASSERT_FALSE(f.isFresh()) << f.name << ": the case must leave a value a run could leave";
  }
  // Called once, after all rows are dirty, so the fields must come back together and not one at a
  // time.
  resetRunState();
  for (const Field& f : fields(world)) EXPECT_TRUE(f.isFresh()) << f.name;
}

// A static field added to the games without a place in the reset would leak
// from one test into the next. Found the way the sources declare them.
TEST(RunState, EveryStaticFieldOfTheGamesIsReset) {
  mp::Engine world;
  // Starting from the wiring names lets the scan accept those callbacks, although the first test
  // never dirties or checks them.
  std::set<std::string> known = kWiring;
  for (const Field& f : fields(world)) known.insert(f.name);

  // Works on one line at a time, so "static inline", the name and the semicolon have to share a
  // line to be found. The lookahead passes over constants, and the lazy middle part skips the
  // type. For example, "static inline int Leveltoload = 0;" yields Leveltoload.
  const std::regex declaration(R"(static\s+inline\s+(?!constexpr\b|const\b)[^;=]*?\b(\w+)\s*(=[^;]*)?;)");
  // Matches only at the start of a line and only when no semicolon follows the name, so a forward
  // declaration such as "class Foo;" or an indented nested type does not change the owner.
  const std::regex type(R"(^(?:class|struct)\s+(\w+)\b[^;]*$)");
  std::set<std::string> found;
  for (const char* root : {"game", "kits/buscar"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(MP_SOURCE_DIR) / root)) {
      if (e.path().extension() != ".h" && e.path().extension() != ".cpp") continue;
      std::ifstream in(e.path());
      // The owner starts empty for each file, so a class from one file cannot lend its name to a
      // field in the next. A field found before any type gets a name like "::x", which is not in
      // the list and fails.
      std::string line, owner;
      while (std::getline(in, line)) {
        std::smatch m;
        // Taken before the declaration check and kept until the next type line, so later fields
        // are named after the type opened last above them.
        if (std::regex_search(line, m, type)) owner = m[1];
        if (!std::regex_search(line, m, declaration)) continue;
        const std::string name = owner + "::" + std::string(m[1]);
        found.insert(name);
        EXPECT_TRUE(known.count(name)) << name << " (" << fs::relative(e.path(), MP_SOURCE_DIR).string()
                                       << "): reset it in game/run_state/run_state.cpp and add it to this test's fields";
      }
    }
  }
  // The reverse check: a listed name that the scan did not find fails too, so a renamed or removed
  // field cannot linger in the list. The wiring names are held to this as well.
  for (const std::string& name : known) {
    if (name.find("::") == std::string::npos) continue;  // the engine's settings, not declared here
    EXPECT_TRUE(found.count(name)) << name << " is no longer declared: take it out of this test";
  }
}

}  // namespace
}  // namespace game
