#pragma once
// DriveGauge: the level HUD's speed and gear of the player's truck, whichever
// drive moves it: the game's drivetrain (speed in mph, gears from 0) or the
// kit's controller with its virtual gearbox. Speed is shown in km/h for both,
// the gear from 1, "R" while rolling backwards and "N" at a standstill.
// Captions change only when their text does.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace mp {
class Text;
}

namespace game {

class DriveGauge : public mp::Behaviour {
 public:
  /// Speed in m/s under which the truck counts as standing.
  static constexpr float kStandingSpeed = 0.5f;

  mp::Ref<mp::Text> speedText;  ///< "42" (km/h)
  mp::Ref<mp::Text> gearText;   ///< "3", "R" or "N"

  void update() override;
  static void registerType();

  /// The caption of a gear (0-based) at a signed forward speed in m/s.
  static std::string gearCaption(int gear, float forwardMs);
};

}  // namespace game
