#pragma once
// OverlayClearance: moves a HUD group out from under the frame-rate overlay.
// The overlay draws its band across the top of the screen while "ShowFPS" is
// on; a group placed in that band (the truck level's coins and fuel) is moved
// by `shift` canvas units when the scene starts with the overlay on, and stays
// where the layout put it otherwise.

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace game {

class OverlayClearance : public mp::Behaviour {
 public:
  mp::Vec2 shift{0, -44};  ///< canvas units the group moves while the overlay is shown

  void awake() override;
  static void registerType();
};

}  // namespace game
