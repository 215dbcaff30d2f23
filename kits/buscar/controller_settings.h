#pragma once
// The two control settings the bus package keeps for the run: the main
// controller type (keyboard or mobile) and which on-screen controls a mobile
// player uses. Never saved: the level HUD sets them every time a level opens.

namespace mp::buscar {

enum class MainControllerType { Keyboard = 0, Mobile = 1 };

enum class MobileControllerType {
  TouchScreen = 0,    ///< arrows steer on the left, pedals on the right
  Gyro = 1,           ///< tilt steers (with a neutral zone), same pedals
  SteeringWheel = 2,  ///< a wheel dragged with the finger that springs back, same pedals
  Joystick = 3,       ///< one stick: sideways steers, forward drives, back brakes
};

struct ControllerSettings {
  static inline MainControllerType mainControllerType = MainControllerType::Keyboard;
  static inline MobileControllerType mobileControllerType = MobileControllerType::TouchScreen;
  /// Back to a fresh process's values (tests).
  static void reset() {
    mainControllerType = MainControllerType::Keyboard;
    mobileControllerType = MobileControllerType::TouchScreen;
  }
};

}  // namespace mp::buscar
