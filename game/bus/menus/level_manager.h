#pragma once
// Mode and level selection: five modes (city and desert parking, city pickup,
// off-road pickup by day and by night) in a normal and a timer variant, and a
// grid of level buttons built once and re-labelled for the chosen mode from its
// level progress key. An open level's button writes the choice into
// CommonInfo and loads the mode's scene in the background.
//
// Each refresh names the mode and variant in `modeText` and marks the active
// variant's button. An open level's button shows its best stars under its
// number once it has any.
//
// The grid holds absolute indices 0..maxLevel-1; a mode range that reaches past
// the grid shows the buttons that exist.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace mp {
class Text;
}

namespace game {

class LevelManager : public mp::Behaviour {
 public:
  mp::Ref<mp::SceneObject> loadingPanel;
  mp::Ref<mp::SceneObject> levelButton;
  mp::Ref<mp::SceneObject> parent;
  int maxLevel = 20;
  /// Says which mode and variant the grid shows ("DESERT PARKING - TIMER").
  mp::Ref<mp::Text> modeText;
  /// The variant buttons; the active variant is marked.
  mp::Ref<mp::SceneObject> normalButton;
  mp::Ref<mp::SceneObject> timerButton;
  std::vector<mp::Ref<mp::SceneObject>> buttons;
  int startIndex = 0;
  int endIndex = 0;
  std::string mode;
  std::string levelName;

  void CityParkingClick();
  void DesertParkingClick();
  void PickupCityClick();
  void PickupOffRoadClick();
  void OffRoadNighMode();
  void NormalModeClick();
  void TimerModeClick();

  void ProcessLevels();
  void RefreshLevels();
  void LevelButtonClick(mp::SceneObject* btn);

  void start() override;
  static void registerType();

 private:
  void choose(const char* scene, int start, int end, bool night, const char* title);
  void showChoice();
  std::string modeTitle_;
  std::vector<int> clickIds_;  ///< the click action each button carries (0: none)
};

}  // namespace game
