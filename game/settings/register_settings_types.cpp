/*
 * Gathers the registerType calls of ten types into one function, so a caller needs a single call
 * to register the group; nothing discovers types by itself, so a new one must be added here by
 * hand.
 */
#include "game/settings/register_settings_types.h"

#include "game/settings/controls_screen.h"
#include "game/settings/example_class.h"
#include "game/settings/fps.h"
#include "game/settings/light_shaft.h"
#include "game/settings/settings.h"
#include "game/settings/settings_loader.h"

namespace game {

void registerSettingsTypes() {
  Settings::registerType();
  ControlsScreen::registerType();
  SettingsLoader::registerType();
  EffectLoader::registerType();
  FPS::registerType();
  FPSDisplay::registerType();
  LightManager::registerType();
  LightShaft::registerType();
  CenterLensFlare::registerType();
  ExampleClass::registerType();
}

}  // namespace game
