/*
 * Puts the games' static fields and the engine settings they change back to their starting values,
 * in one call. The lines are plain assignments and resets that do not build on one another.
 */
#include "game/run_state/run_state.h"

#include "engine/audio/audio_listener.h"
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

void resetRunState() {
  CommonInfo::reset();
  // UIManager::awake() registers itself only while this is empty, so a leftover reference could
  // keep the next HUD from taking its place.
  UIManager::instance = nullptr;
  MainMenuManager::instance = nullptr;
  BusSelection::instnace = nullptr;
  RotatorZone::instance = nullptr;
  AdManager::instance = nullptr;
  BusAutopilot::enabled = false;
  BusAutopilot::quitAfterLast = false;
  MainUtility::developerKeys = false;
  ExampleClass::sceneView = false;
  mp::buscar::ControllerSettings::reset();
  mp::buscar::TouchInput::clear();
  // What the settings and the HUD apply to the engine for the run.
  mp::AudioListener::setVolume(1);
  mp::QualitySettings::setQualityLevel(mp::QualitySettings::kDefaultLevel);
}

}  // namespace game
