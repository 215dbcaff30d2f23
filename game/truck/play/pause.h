#pragma once
// Pause: the truck level's pause panel. SetPause shows the score and stops
// time; Resume, Retry and Exit set time running again. Losing the window's
// focus pauses a level that is still running (not finished, not out of fuel,
// not paused already), so a player who switches away finds it waiting.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace mp {
class Text;
}

namespace game {

class Pause : public mp::Behaviour {
 public:
  mp::Ref<mp::SceneObject> PauseMenu;
  mp::Ref<mp::Text> ScoreText;

  void SetPause();
  void Resume();
  void Retry();
  void Exit(std::string name);
  void onApplicationFocus(bool focused) override;
  static void registerType();
};

}  // namespace game
