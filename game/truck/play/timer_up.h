#pragma once
// TimerUp: a stand-alone clock label, counting game time since its first frame
// with the score keeper's arithmetic ("MM:SS").

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace mp {
class Text;
}

namespace game {

class TimerUp : public mp::Behaviour {
 public:
  float startTime = 0;
  std::string textTime;
  float guiTime = 0;
  float minutes = 0;
  float seconds = 0;
  mp::Ref<mp::Text> textField;

  void start() override;
  void update() override;
  static void registerType();
};

}  // namespace game
