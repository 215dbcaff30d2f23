#pragma once
// TruckInput: drives the game's drivetrain (the TruckController of the truck
// tagged "Player") from the keyboard and, on the touch layout, from the values
// the InputSystem on its own object gathers (arrows, wheel or tilt, pedals),
// and lights the brake lights. Inert until its first-frame routine (at the end of the first frame)
// has found the truck and the camera switch. A truck without a TruckController
// (one driven by the kit) leaves it inert: InputSystem drives that one.
// Needs, on its own object, the kit's Horn and the level's Pause.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace mp {
class CameraSwitch;
}

namespace game {

class TruckController;
class InputSystem;

class TruckInput : public mp::Behaviour {
 public:
  mp::Ref<TruckController> truckController;
  mp::Ref<mp::CameraSwitch> camSwitch;
  float SteerInput = 0;
  float ThrottleInput = 0;
  float BrakeInput = 0;
  bool started = false;
  mp::Ref<InputSystem> touch;  ///< the touch layout's values, on the same object

  void Brake();
  void Throttle_Brake_Ralease();
  void ChangeCamera();

  void start() override;
  void update() override;
  static void registerType();

 private:
  mp::Routine FindPartners();
  void setBrakeLights(float intensity, float material);
};

}  // namespace game
