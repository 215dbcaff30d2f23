#pragma once
// The start scene's behaviours: the choice between the bus game and the truck
// game, and a turntable for the vehicles on show behind it.

#include "engine/core/behaviour.h"

namespace mp::app {

class StartMenu : public Behaviour {
 public:
  /// First scene of each game; the button does nothing but say so while it is missing.
  std::string busScene = "MainManu";
  std::string truckScene = "Splash";

  void PlayBusGame();
  void PlayTruckGame();
  void Quit();
  void update() override;  ///< keyboard: B bus, T truck, Escape quits
  static void registerType();

 private:
  void open(const std::string& scene, const char* game);
};

/// Turns its object about the vertical axis.
class Turntable : public Behaviour {
 public:
  float degreesPerSecond = 20;
  void update() override;
  static void registerType();
};

}  // namespace mp::app
