/*
 * Turns stored choices into the maps and settings the engine's input uses. load starts from the
 * defaults and overwrites only what the store holds in valid form; rebind, rebindPad and
 * calibrateTilt change the object in memory alone, so a change needs save to last and apply to
 * take effect. Keys and controller buttons share the two template helpers, which keep each
 * action's slot distinct from the others. The maps rely on that: two actions on one slot would
 * overwrite each other's entry.
 */
#include "game/shared/play/control_bindings.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using mp::Key;

std::array<Key, kDriveActionCount> ControlBindings::defaults() {
  // In DriveAction order, since the action is the index. These are also the keys that keyMap and
  // padMap translate to, so they must match what the game code tests.
  return {Key::Up, Key::Down, Key::Left, Key::Right, Key::Space, Key::H, Key::C, Key::Escape};
}

std::array<mp::PadButton, kDriveActionCount> ControlBindings::padDefaults() {
  using mp::PadButton;
  return {PadButton::DpadUp, PadButton::DpadDown, PadButton::DpadLeft, PadButton::DpadRight,
          PadButton::A,      PadButton::B,        PadButton::Y,        PadButton::Start};
}

std::string_view ControlBindings::actionName(DriveAction a) {
  // The names also form the store keys through keys::controlKey and keys::controlPad, so renaming
  // one makes an earlier saved choice unreachable.
  static constexpr std::array<std::string_view, kDriveActionCount> names = {"Drive", "Reverse", "Left",   "Right",
                                                                            "Brake", "Horn",    "Camera", "Pause"};
  return size_t(a) < names.size() ? names[size_t(a)] : "";
}

namespace {
// Binds `v` to action `a` in `slots`; an action that held `v` takes `a`'s old one.
template <typename T, typename Name>
std::optional<DriveAction> swapInto(std::array<T, kDriveActionCount>& slots, DriveAction a, T v, Name name) {
  // With Drive on Up and Reverse on Down, binding Drive to Down finds Reverse as the clash, gives
  // it Up and then sets Drive to Down. Slots are distinct beforehand, so at most one action can
  // clash; choosing the action's present key changes nothing.
  std::optional<DriveAction> clash;
  for (int i = 0; i < kDriveActionCount; ++i)
    if (DriveAction(i) != a && slots[size_t(i)] == v) clash = DriveAction(i);
  if (clash) {
    mp::Log::warnf("{} is already {}; {} moves to {}", name(v), ControlBindings::actionName(*clash),
                   ControlBindings::actionName(*clash), name(slots[size_t(a)]));
    // Must come before `a` is overwritten, or its old value is lost and both actions end up on
    // `v`.
    slots[size_t(*clash)] = slots[size_t(a)];
  }
  slots[size_t(a)] = v;
  return clash;
}
}  // namespace

std::optional<DriveAction> ControlBindings::rebind(DriveAction a, Key k) {
  // None and Count are not real keys. The cast turns a negative action into a huge number, so one
  // test covers both ends. The empty result also means "bound without a clash", so a caller cannot
  // tell a refusal from a plain success.
  if (k == Key::None || k == Key::Count || size_t(a) >= keys.size()) return std::nullopt;
  return swapInto(keys, a, k, mp::keyName);
}

std::optional<DriveAction> ControlBindings::rebindPad(DriveAction a, mp::PadButton b) {
  if (size_t(b) >= size_t(mp::kPadButtonCount) || size_t(a) >= pad.size()) return std::nullopt;
  return swapInto(pad, a, b, mp::padButtonName);
}

mp::InputState::KeyMap ControlBindings::keyMap() const {
  // The chosen key reads as the action's own key. That key keeps its action
  // unless another action took it, so a player who moves an action still finds it where it was.
  auto map = mp::InputState::identityKeyMap();
  const auto def = defaults();
  // Indexed by the pressed key, holding the key it reads as. Horn moved to a free key K gives
  // map[K] = H while map[H] stays H; Drive swapped with Horn gives map[H] = Up and map[Up] = H.
  for (int i = 0; i < kDriveActionCount; ++i) map[size_t(keys[size_t(i)])] = def[size_t(i)];
  return map;
}

mp::PadMap ControlBindings::padMap() const {
  // As with keys, a moved action's own button keeps it unless another action took it.
  mp::PadMap map;
  // The default keys and not padDefaults(): a button is the index, a key the entry. An unchanged A
  // button thus reads as Space.
  const auto def = defaults();
  for (int i = 0; i < kDriveActionCount; ++i) map.buttons[size_t(pad[size_t(i)])] = def[size_t(i)];
  map.steer = steerStick;
  map.drive = driveStick;
  map.invertSteer = invertSteer;
  map.invertDrive = invertDrive;
  return map;
}

namespace {
// Reads each action's stored code into `slots` (`keyOf(action)` names the store
// key); a code outside [lo, hi) keeps the default, and codes that clash (a
// store edited by hand) put every slot back to the defaults.
template <typename T, typename KeyOf, typename Name>
void loadSlots(std::array<T, kDriveActionCount>& slots, const std::array<T, kDriveActionCount>& def, KeyOf keyOf,
               int lo, int hi, Name name, const char* what) {
  for (int i = 0; i < kDriveActionCount; ++i) {
    const std::string key = keyOf(ControlBindings::actionName(DriveAction(i)));
    // An action without a stored code keeps its default, so the 0 passed to getInt below is not
    // used as a choice.
    if (!mp::Prefs::hasKey(key)) continue;
    const int code = mp::Prefs::getInt(key, 0);
    if (code < lo || code >= hi) {
      mp::Log::warnf("\"{}\" holds {}, outside the {} ({}..{}); {} stays on {}", key, code, what, lo, hi - 1,
                     ControlBindings::actionName(DriveAction(i)), name(slots[size_t(i)]));
      continue;
    }
    slots[size_t(i)] = T(code);
  }
  // Checked only after all slots are read, since a valid swap looks like a clash halfway through.
  // A store holding Down for Drive but nothing for Reverse does clash, as Reverse keeps its
  // default Down, and the whole set returns to the defaults.
  for (int i = 0; i < kDriveActionCount; ++i)
    for (int j = i + 1; j < kDriveActionCount; ++j)
      if (slots[size_t(i)] == slots[size_t(j)]) {
        mp::Log::warnf("stored controls give {} to both {} and {}; the default {} are used", name(slots[size_t(i)]),
                       ControlBindings::actionName(DriveAction(i)), ControlBindings::actionName(DriveAction(j)), what);
        slots = def;
        return;
      }
}
}  // namespace

ControlBindings ControlBindings::load() {
  ControlBindings b;
  // Starting one past None refuses a stored "no key"; buttons have no such value, so their range
  // starts at 0.
  loadSlots(b.keys, defaults(), keys::controlKey, int(Key::None) + 1, mp::kKeyCount, mp::keyName, "keys");
  loadSlots(b.pad, padDefaults(), keys::controlPad, 0, mp::kPadButtonCount, mp::padButtonName, "controller buttons");
  auto choice = [](const char* key, int fallback, int count, const char* what) {
    const int v = mp::Prefs::getInt(key, fallback);
    // `count` is exclusive: a stored 2 is accepted for the drive stick, where it means the
    // triggers, but gives a warning and 0 for the steer stick.
    if (v >= 0 && v < count) return v;
    mp::Log::warnf("\"{}\" holds {}, not {}; {} is used", key, v, what, fallback);
    return fallback;
  };
  b.steerStick = mp::PadStick(choice(keys::kPadSteerStick, 0, 2, "0 (left stick) or 1 (right stick)"));
  b.driveStick = mp::PadStick(choice(keys::kPadDriveStick, 0, 3, "0 (left stick), 1 (right stick) or 2 (triggers)"));
  b.invertSteer = choice(keys::kPadInvertSteer, 0, 2, "0 or 1") == 1;
  b.invertDrive = choice(keys::kPadInvertDrive, 0, 2, "0 or 1") == 1;
  auto figure = [](const char* key, float fallback, float lo, float hi) {
    const float v = mp::Prefs::getFloat(key, fallback);
    // Both bounds are allowed: a steering sensitivity of 20 is kept, while 20.5 or a value that is
    // not finite gives the default 3.
    if (std::isfinite(v) && v >= lo && v <= hi) return v;
    mp::Log::warnf("\"{}\" holds {}, outside {}..{}; {} is used", key, v, lo, hi, fallback);
    return fallback;
  };
  b.sensitivity = figure(keys::kControlSensitivity, kDefaultSensitivity, kMinSensitivity, kMaxSensitivity);
  b.deadZone = figure(keys::kControlDeadZone, kDefaultDeadZone, 0, kMaxDeadZone);
  b.tilt.sensitivity = figure(keys::kTiltSensitivity, 1, kMinTiltSensitivity, kMaxTiltSensitivity);
  // One key stands for all three, because save writes the components together.
  if (mp::Prefs::hasKey(keys::kTiltNeutralZ)) {
    const mp::Vec3 n(mp::Prefs::getFloat(keys::kTiltNeutralX), mp::Prefs::getFloat(keys::kTiltNeutralY),
                     mp::Prefs::getFloat(keys::kTiltNeutralZ));
    const float g = glm::length(n);
    // A neutral of (0, -0.6, -0.8) has length 1 and is taken; all zeros, as from a device without
    // a reading, has length 0 and would give no direction to call level.
    if (std::isfinite(g) && g > 0.5f && g < 1.5f) b.tilt.neutral = n;
    else mp::Log::warnf("the stored tilt neutral ({}, {}, {}) is not about 1 g; the device is read as level", n.x, n.y, n.z);
  }
  return b;
}

void ControlBindings::save() const {
  for (int i = 0; i < kDriveActionCount; ++i) {
    mp::Prefs::setInt(keys::controlKey(actionName(DriveAction(i))), int(keys[size_t(i)]));
    mp::Prefs::setInt(keys::controlPad(actionName(DriveAction(i))), int(pad[size_t(i)]));
  }
  mp::Prefs::setInt(keys::kPadSteerStick, int(steerStick));
  mp::Prefs::setInt(keys::kPadDriveStick, int(driveStick));
  // Stored as 0 or 1, the two values load accepts.
  mp::Prefs::setInt(keys::kPadInvertSteer, invertSteer);
  mp::Prefs::setInt(keys::kPadInvertDrive, invertDrive);
  mp::Prefs::setFloat(keys::kControlSensitivity, sensitivity);
  mp::Prefs::setFloat(keys::kControlDeadZone, deadZone);
  mp::Prefs::setFloat(keys::kTiltSensitivity, tilt.sensitivity);
  mp::Prefs::setFloat(keys::kTiltNeutralX, tilt.neutral.x);
  mp::Prefs::setFloat(keys::kTiltNeutralY, tilt.neutral.y);
  mp::Prefs::setFloat(keys::kTiltNeutralZ, tilt.neutral.z);
}

void ControlBindings::calibrateTilt() {
  // Without a running input the earlier neutral stays.
  if (const mp::InputState* in = mp::Input::state()) tilt.neutral = in->rawAcceleration();
}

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
  if (const auto map = padMap(); map != in->padMap()) in->setPadMap(map);
  // Read, changed and written back, so the axis settings not chosen by the player keep their
  // values.
  mp::AxisSettings axes = in->axisSettings();
  axes.sensitivity = sensitivity;
  axes.dead = deadZone;
  in->setAxisSettings(axes);
  in->setTiltCalibration(tilt);
}

}  // namespace game
