/*
 * Sets a truck's headlights once on its first frame, by a rule that TruckController::start calls
 * as well, so a change to it affects both kinds of truck.
 */
#include "game/vehicle/truck_lights.h"

#include "engine/content/scene_manager.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "game/play/pref_keys.h"

namespace game {

using namespace mp;

void TruckLights::registerType() {
  TypeRegistry::global().add<TruckLights>("TruckLights").field("frontLight", &TruckLights::frontLight);
}

bool TruckLights::headlightsWanted(const std::string& sceneName, int nightMode) {
  // Any name containing the word counts, such as "Garage2".
  return sceneName.find("Garage") == std::string::npos && keys::isYes(nightMode);
}

void TruckLights::start() {
  if (SceneObject* lights = frontLight.get())
    lights->setActive(headlightsWanted(Scenes::activeName(), Prefs::getInt(keys::kNightMode, 0)));
}

}  // namespace game
