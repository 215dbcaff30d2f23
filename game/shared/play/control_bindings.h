#pragma once
// The keys and controller buttons a player has chosen for the driving
// actions, the sticks that steer and drive, the steering's sensitivity and
// dead zone, and the tilt's neutral and sensitivity, under keys of our own
// ("mp.controls.*", pref_keys.h). apply() hands them to the engine's input at
// once: the key chosen for an action reads as that action's default key (what
// the games' code tests), and the default key of a moved action keeps it
// unless another action took that key; the controller goes through its own
// map (mp::PadMap), so a button chosen for an action reads as that action's
// default key too, whatever the keyboard's keys are, and likewise an action's
// default button keeps it unless another action took that button. The "Horizontal" and
// "Vertical" axes take the sensitivity and dead zone, the acceleration the
// tilt calibration.
//
// A clash (a key or button chosen that another action holds) is reported and
// the two actions swap, so no action is ever left without one. A stored code
// outside the key or button list, or a figure or choice outside its range,
// reads as the default with a warning.
//
// The tilt's neutral is the reading when the player calibrates; a stored
// neutral that is not about 1 g reads as the default.
//
// Known limit: the alternative drive keys W, A, S, D of the engine's axes stay.

#include <array>
#include <optional>
#include <string_view>

#include "engine/input/input_state.h"
#include "engine/input/key.h"
#include "engine/input/pad.h"

namespace game {

enum class DriveAction { Drive, Reverse, Left, Right, Brake, Horn, Camera, Pause, Count };
constexpr int kDriveActionCount = int(DriveAction::Count);

struct ControlBindings {
  static constexpr float kDefaultSensitivity = 3;  ///< axis units per second toward a held key
  static constexpr float kMinSensitivity = 0.5f, kMaxSensitivity = 20;
  static constexpr float kDefaultDeadZone = 0.001f;  ///< axis values nearer 0 read 0
  static constexpr float kMaxDeadZone = 0.5f;
  static constexpr float kMinTiltSensitivity = 0.25f, kMaxTiltSensitivity = 4;

  std::array<mp::Key, kDriveActionCount> keys = defaults();
  float sensitivity = kDefaultSensitivity;
  float deadZone = kDefaultDeadZone;
  mp::TiltCalibration tilt;  ///< neutral reading (g) and sensitivity of the tilt steering
  std::array<mp::PadButton, kDriveActionCount> pad = padDefaults();
  mp::PadStick steerStick = mp::PadStick::Left;  ///< Left or Right
  mp::PadStick driveStick = mp::PadStick::Left;  ///< Left, Right or Triggers
  bool invertSteer = false, invertDrive = false;

  static std::array<mp::Key, kDriveActionCount> defaults();
  static std::array<mp::PadButton, kDriveActionCount> padDefaults();
  static std::string_view actionName(DriveAction a);
  mp::Key key(DriveAction a) const { return keys[size_t(a)]; }
  mp::PadButton padButton(DriveAction a) const { return pad[size_t(a)]; }

  /// Binds `k` to `a`; when another action held `k`, that action takes `a`'s old key and is returned.
  std::optional<DriveAction> rebind(DriveAction a, mp::Key k);
  /// The same for a controller button.
  std::optional<DriveAction> rebindPad(DriveAction a, mp::PadButton b);
  /// The engine's key map for these bindings.
  mp::InputState::KeyMap keyMap() const;
  /// The engine's controller map: a chosen button reads as its action's
  /// default key; other buttons keep their default meaning.
  mp::PadMap padMap() const;

  /// Takes the device's reading now as the tilt's neutral (stored by save()).
  void calibrateTilt();
  /// The stored bindings (defaults where nothing valid is stored).
  static ControlBindings load();
  void save() const;
  /// Back to the defaults, stored.
  static ControlBindings reset();
  /// Hands the bindings to the running input, if there is one.
  void apply() const;
};

}  // namespace game
