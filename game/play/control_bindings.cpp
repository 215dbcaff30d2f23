/*
 * Translates the player's chosen keys into the fixed keys the game reads, and carries the axis and
 * tilt settings with them. load() builds a set from Prefs and replaces values it cannot use, while
 * rebind() and calibrateTilt() change a set in memory only. save() then writes it to Prefs and
 * apply() hands it to the input state; neither does the other's work, so a lasting change that
 * takes effect at once needs both. Two actions must not share a key, because the key map can hold
 * just one meaning per key.
 */
#include "game/play/control_bindings.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/play/pref_keys.h"

namespace game {

using mp::Key;

// Listed in DriveAction order, since the enum value is the index here, in actionName() and in
// `keys`.
std::array<Key, kDriveActionCount> ControlBindings::defaults() {
  return {Key::Up, Key::Down, Key::Left, Key::Right, Key::Space, Key::H, Key::C, Key::Escape};
}

// The names are also part of the Prefs keys used by load() and save(), so renaming one would leave
// a player's stored key for that action unread.
std::string_view ControlBindings::actionName(DriveAction a) {
  static constexpr std::array<std::string_view, kDriveActionCount> names = {"Drive", "Reverse", "Left",   "Right",
                                                                            "Brake", "Horn",    "Camera", "Pause"};
  return size_t(a) < names.size() ? names[size_t(a)] : "";
}

// Swaps keys on a clash so that no action is left without one: with Horn on H and Camera on C,
// binding Horn to C moves Camera to H and returns Camera. An empty result means either that no
// other action was affected or that the key was refused.
std::optional<DriveAction> ControlBindings::rebind(DriveAction a, Key k) {
  if (k == Key::None || k == Key::Count) return std::nullopt;
  std::optional<DriveAction> clash;
  for (int i = 0; i < kDriveActionCount; ++i)
    if (DriveAction(i) != a && keys[size_t(i)] == k) clash = DriveAction(i);
  if (clash) {
    mp::Log::warnf("{} is already {}; {} moves to {}", mp::keyName(k), actionName(*clash), actionName(*clash),
                   mp::keyName(key(a)));
    // Has to come before the new key is stored, while key(a) still gives the old one.
    keys[size_t(*clash)] = key(a);
  }
  keys[size_t(a)] = k;
  return clash;
}

mp::InputState::KeyMap ControlBindings::keyMap() const {
  // The chosen key reads as the action's own key. That key keeps its action
  // unless another action took it: the controller's buttons send those keys.
  auto map = mp::InputState::identityKeyMap();
  const auto def = defaults();
  // With Horn moved to J, J reads as H and H still reads as itself. With Horn and Camera swapped,
  // C reads as H and H reads as C.
  for (int i = 0; i < kDriveActionCount; ++i) map[size_t(keys[size_t(i)])] = def[size_t(i)];
  return map;
}

ControlBindings ControlBindings::load() {
  ControlBindings b;
  for (int i = 0; i < kDriveActionCount; ++i) {
    const std::string name = keys::controlKey(actionName(DriveAction(i)));
    if (!mp::Prefs::hasKey(name)) continue;
    const int code = mp::Prefs::getInt(name, 0);
    // The code later indexes the key map, so anything outside the valid keys is dropped here and
    // the action keeps its default.
    if (code <= int(Key::None) || code >= mp::kKeyCount) {
      mp::Log::warnf("\"{}\" holds {}, no key; {} stays on {}", name, code, actionName(DriveAction(i)),
                     mp::keyName(b.keys[size_t(i)]));
      continue;
    }
    b.keys[size_t(i)] = Key(code);
  }
  // Stored keys that clash (a store edited by hand) fall back to the defaults as a whole.
  for (int i = 0; i < kDriveActionCount; ++i)
    for (int j = i + 1; j < kDriveActionCount; ++j)
      if (b.keys[size_t(i)] == b.keys[size_t(j)]) {
        // A single stored key can cause this: Camera stored as H clashes with a Horn that has no
        // entry and so sits on its default H. The warning comes before the reset because it names
        // the clashing key. The defaults are all different, so the rest of the loop finds nothing
        // more.
        mp::Log::warnf("stored controls give {} to both {} and {}; the default keys are used",
                       mp::keyName(b.keys[size_t(i)]), actionName(DriveAction(i)), actionName(DriveAction(j)));
        b.keys = defaults();
      }
  // A value out of range, infinite or NaN is replaced by the fallback, not moved to the nearest
  // limit.
  auto figure = [](const char* key, float fallback, float lo, float hi) {
    const float v = mp::Prefs::getFloat(key, fallback);
    if (std::isfinite(v) && v >= lo && v <= hi) return v;
    mp::Log::warnf("\"{}\" holds {}, outside {}..{}; {} is used", key, v, lo, hi, fallback);
    return fallback;
  };
  b.sensitivity = figure(keys::kControlSensitivity, kDefaultSensitivity, kMinSensitivity, kMaxSensitivity);
  b.deadZone = figure(keys::kControlDeadZone, kDefaultDeadZone, 0, kMaxDeadZone);
  b.tilt.sensitivity = figure(keys::kTiltSensitivity, 1, kMinTiltSensitivity, kMaxTiltSensitivity);
  if (mp::Prefs::hasKey(keys::kTiltNeutralZ)) {
    const mp::Vec3 n(mp::Prefs::getFloat(keys::kTiltNeutralX), mp::Prefs::getFloat(keys::kTiltNeutralY),
                     mp::Prefs::getFloat(keys::kTiltNeutralZ));
    const float g = glm::length(n);
    // A device at rest measures about 1 g, so a reading such as (0, 0, -1) with length 1 is
    // accepted. A zero vector has no direction and is refused, which leaves the neutral that `b`
    // started with.
    if (std::isfinite(g) && g > 0.5f && g < 1.5f) b.tilt.neutral = n;
    else mp::Log::warnf("the stored tilt neutral ({}, {}, {}) is not about 1 g; the device is read as level", n.x, n.y, n.z);
  }
  return b;
}

// Writes every action, including those on their default. Keys are stored as enum numbers, so
// reordering Key would change what existing saves mean.
void ControlBindings::save() const {
  for (int i = 0; i < kDriveActionCount; ++i)
    mp::Prefs::setInt(keys::controlKey(actionName(DriveAction(i))), int(keys[size_t(i)]));
  mp::Prefs::setFloat(keys::kControlSensitivity, sensitivity);
  mp::Prefs::setFloat(keys::kControlDeadZone, deadZone);
  mp::Prefs::setFloat(keys::kTiltSensitivity, tilt.sensitivity);
  mp::Prefs::setFloat(keys::kTiltNeutralX, tilt.neutral.x);
  mp::Prefs::setFloat(keys::kTiltNeutralY, tilt.neutral.y);
  mp::Prefs::setFloat(keys::kTiltNeutralZ, tilt.neutral.z);
}

void ControlBindings::calibrateTilt() {
  if (const mp::InputState* in = mp::Input::state()) tilt.neutral = in->rawAcceleration();
}

// Stores and applies the defaults at once, then returns them so the caller can replace the set it
// holds.
ControlBindings ControlBindings::reset() {
  ControlBindings b;
  b.save();
  b.apply();
  return b;
}

void ControlBindings::apply() const {
  mp::InputState* in = mp::Input::state();
  if (!in) return;
  // Only a change: setting the map lets go of held keys.
  if (const auto map = keyMap(); map != in->keyMap()) in->setKeyMap(map);
  // Starts from the current settings so that the axis values not held here stay as they are.
  mp::AxisSettings axes = in->axisSettings();
  axes.sensitivity = sensitivity;
  axes.dead = deadZone;
  in->setAxisSettings(axes);
  in->setTiltCalibration(tilt);
}

}  // namespace game
