/*
 * Adds this folder's behaviours to the global type registry, one call per class.
 */
#include "game/shared/settings/register_settings_types.h"

#include "game/shared/settings/controls_screen.h"
#include "game/shared/settings/example_class.h"
#include "game/shared/settings/fps.h"
#include "game/shared/settings/light_shaft.h"
#include "game/shared/settings/settings.h"
#include "game/shared/settings/settings_loader.h"

namespace game {

// A new behaviour needs its own call here, since registerType() is what makes its name known to
// lookups such as the one for "Bloom".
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
