#pragma once
// Frame-rate overlays: the smoothed frame time and rate as one label, present
// only while "ShowFPS" is on when the overlay is created. FPS sits at the top
// left in its own colour; FPSDisplay at the top centre, smaller, black unless a
// scene that draws it over a dark backdrop gives it a colour.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace game {

/// The overlay's text for a smoothed frame time in seconds.
std::string frameRateText(float deltaTime);

class FPS : public mp::Behaviour {
 public:
  float deltaTime = 0;  ///< smoothed frame time, seconds
  mp::Color color{1, 1, 1, 1};

  void awake() override;
  void update() override;
  void onGui() override;
  static void registerType();
};

class FPSDisplay : public mp::Behaviour {
 public:
  float deltaTime = 0;  ///< smoothed frame time, seconds
  mp::Color color{0, 0, 0, 1};  ///< black unless the scene's backdrop needs another

  void awake() override;
  void update() override;
  void onGui() override;
  static void registerType();
};

}  // namespace game
