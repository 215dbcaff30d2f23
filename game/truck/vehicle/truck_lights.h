#pragma once
// TruckLights: the headlights of a truck driven by the kit, switched on its
// first frame by the same rule as the drivetrain's: on at night ("NightMode"
// = 3, or a scene whose sky is night however it was opened), never in a scene
// whose name contains "Garage".

#include "engine/core/behaviour.h"
#include <string>

#include "engine/core/handle.h"

namespace game {

class TruckLights : public mp::Behaviour {
 public:
  mp::Ref<mp::SceneObject> frontLight;

  void start() override;
  static void registerType();
  /// The rule itself, shared with TruckController.
  static bool headlightsWanted(const std::string& sceneName, int nightMode, bool nightSky);
  /// The rule for the running scene, the stored "NightMode" and its sky.
  static bool headlightsWantedNow();
};

}  // namespace game
