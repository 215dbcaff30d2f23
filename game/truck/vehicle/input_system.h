#pragma once
// InputSystem: drives the kit's controller from the keyboard, touch buttons,
// the kit's on-screen steering wheel or the device's tilt, as "Controll" asks
// (0 arrow buttons, 1 steering wheel, 2 tilt). Inert until its first-frame
// routine has run (at the end of the first frame). In Keyboard mode the keys
// overwrite every frame what touch, tilt or the wheel wrote; in Mobile mode the
// touch values persist until a touch operation changes them, and drive keys,
// while held, still drive (a tablet with a keyboard, a desktop player who chose
// a touch layout).
//
// The level goes Mobile, and shows the chosen control set, when autoSwitch is
// set, when the player has chosen a set in the truck menu ("Controll" stored),
// or at the first finger on the screen. A truck driven by the game's own
// drivetrain has no kit controller: then this only gathers the touch, tilt and
// wheel values, and TruckInput hands them to the drivetrain.
// (Not the engine's mp::InputSystem, which feeds devices into the input state.)

#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"

namespace mp {
class KitController;
class SteeringWheel;
class Horn;
class Image;
}  // namespace mp

namespace game {

enum class InputType { Keyboard = 0, Mobile = 1 };

class InputSystem : public mp::Behaviour {
 public:
  /// Fraction per second of the remaining way that Steer moves steerInput.
  static constexpr float kSteerRate = 34;

  InputType controllType = InputType::Keyboard;
  bool autoSwitch = false;
  mp::Ref<mp::KitController> controller;
  float motorInput = 0;
  float steerInput = 0;
  bool handBrake = false;
  bool reversing = false;
  mp::Ref<mp::Image> reverseImage;
  mp::AssetRef<mp::Sprite> reverseOffSprite, reverseOnSprite;
  mp::Ref<mp::SteeringWheel> steeringWheel;
  bool sWheelControl = false;
  mp::Ref<mp::SceneObject> sWheel;
  mp::Ref<mp::SceneObject> arrowKeys;
  mp::Ref<mp::SceneObject> mobileControlls;
  /// The keyboard's hint line: shown exactly when the touch panel is not.
  mp::Ref<mp::SceneObject> keyboardHints;
  float accelSensibility = 10;
  float accelSmooth = 0.5f;  ///< seconds
  mp::Vec3 curAc{0};
  bool accelInput = false;
  mp::Ref<mp::Horn> hornComponent;

  void Throttle();
  void ThrottleRelease();
  void Steer(bool state);
  void SteerRelease();
  void Brake(bool state);
  void ToggleReversing();
  void NextCamera();

  void start() override;
  void update() override;
  static void registerType();

  /// The touch layout is in use: its values drive, the on-screen controls show.
  bool mobile() const { return controllType == InputType::Mobile; }

 private:
  mp::Routine Begin();
  void showReverse();
  void switchToMobile();
  void readTilt();
  void readWheel();
  void readDriveKeys();
  void readCommandKeys();
  void mergeDriveKeys();

  bool begun_ = false;
  bool keysDrove_ = false;  ///< the keys drove last frame (Mobile mode)
};

}  // namespace game
