#pragma once
// The keys a player has chosen for the driving actions, and the steering's
// sensitivity and dead zone, and the tilt's neutral and sensitivity, under keys of our own ("mp.controls.*",
// pref_keys.h). apply() hands them to the engine's input at once: the key
// chosen for an action reads as that action's default key (what the games'
// code tests), the default key of a moved action keeps it unless another
// action took that key (so the controller's buttons, which send the default
// keys, keep working), and the
// "Horizontal"/"Vertical" axes take the sensitivity and dead zone, the
// acceleration the tilt calibration.
//
// A clash (a key chosen that another action holds) is reported and the two
// actions swap keys, so no action is ever left without one. A stored key code
// outside the key list, or a figure outside its range, reads as the default
// with a warning.
//
// The tilt's neutral is the reading when the player calibrates; a stored
// neutral that is not about 1 g reads as the default.
//
// Known limits: the controller's buttons reach the games as keys, so they
// follow the same bindings rather than their own; the controller's sticks are
// not rebound; the alternative drive keys W, A, S, D of the engine's axes stay.

#include <array>
#include <optional>
#include <string_view>

#include "engine/input/input_state.h"
#include "engine/input/key.h"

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

  static std::array<mp::Key, kDriveActionCount> defaults();
  static std::string_view actionName(DriveAction a);
  mp::Key key(DriveAction a) const { return keys[size_t(a)]; }

  /// Binds `k` to `a`; when another action held `k`, that action takes `a`'s old key and is returned.
  std::optional<DriveAction> rebind(DriveAction a, mp::Key k);
  /// The engine's key map for these bindings.
  mp::InputState::KeyMap keyMap() const;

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
