#include "game/truck/vehicle/truck_lights.h"

#include "engine/content/scene_manager.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_settings.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using namespace mp;

void TruckLights::registerType() {
  TypeRegistry::global().add<TruckLights>("TruckLights").field("frontLight", &TruckLights::frontLight);
}

bool TruckLights::headlightsWanted(const std::string& sceneName, int nightMode, bool nightSky) {
  return sceneName.find("Garage") == std::string::npos && (keys::isYes(nightMode) || nightSky);
}

bool TruckLights::headlightsWantedNow() {
  // A night level opened directly (--scene, a test) has no "NightMode" stored;
  // its dark sky says it is night all the same.
  return headlightsWanted(Scenes::activeName(), Prefs::getInt(keys::kNightMode, 0), RenderSettings::nightAmount() >= 0.5f);
}

void TruckLights::start() {
  if (SceneObject* lights = frontLight.get())
    lights->setActive(headlightsWantedNow());
}

}  // namespace game
