/*
 * Lets the player change driving keys, steering and tilt. bindings_ is the working copy: start()
 * loads it, the handlers edit it, and store() saves it, hands it to the input and redraws.
 * Rebinding spans frames: Rebind() notes the action in waiting_ and lifts the key map, then
 * update() takes the next key pressed. waiting_ is negative when no key is awaited, and whatever
 * ends the wait must clear it and put the bindings' map back.
 */
#include "game/settings/controls_screen.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace game {

using mp::Key;

void ControlsScreen::registerType() {
  mp::TypeRegistry::global()
      .add<ControlsScreen>("ControlsScreen")
      .field("keyTexts", &ControlsScreen::keyTexts)
      .field("message", &ControlsScreen::message)
      .field("sensitivity", &ControlsScreen::sensitivity)
      .field("deadZone", &ControlsScreen::deadZone)
      .field("tiltSensitivity", &ControlsScreen::tiltSensitivity)
      .op("Rebind", &ControlsScreen::Rebind)
      .op("SetSensitivity", &ControlsScreen::SetSensitivity)
      .op("SetDeadZone", &ControlsScreen::SetDeadZone)
      .op("ResetControls", &ControlsScreen::ResetControls)
      .op("CalibrateTilt", &ControlsScreen::CalibrateTilt)
      .op("SetTiltSensitivity", &ControlsScreen::SetTiltSensitivity);
}

void ControlsScreen::start() {
  bindings_ = ControlBindings::load();
  bindings_.apply();
  show();
}

void ControlsScreen::show() {
  // Stops at the shorter of the action list and keyTexts, so a screen with fewer labels still
  // works.
  for (int i = 0; i < kDriveActionCount && size_t(i) < keyTexts.size(); ++i)
    if (mp::Text* t = keyTexts[size_t(i)].get())
      t->setText(i == waiting_ ? "..." : std::string(mp::keyName(bindings_.key(DriveAction(i)))));
  // Set without notifying, because a slider event could come back through SetSensitivity() into
  // store() and this method again.
  if (mp::Slider* s = sensitivity.get()) s->setValueWithoutNotify(bindings_.sensitivity);
  if (mp::Slider* s = deadZone.get()) s->setValueWithoutNotify(bindings_.deadZone);
  if (mp::Slider* s = tiltSensitivity.get()) s->setValueWithoutNotify(bindings_.tilt.sensitivity);
}

void ControlsScreen::store() {
  bindings_.save();
  bindings_.apply();
  show();
}

void ControlsScreen::Rebind(int action) {
  if (action < 0 || action >= kDriveActionCount) {
    mp::Log::warnf("ControlsScreen.Rebind({}): actions are 0..{}", action, kDriveActionCount - 1);
    return;
  }
  waiting_ = action;
  // Under the bindings' map a chosen key reads as its action's default key, so the wrong key would
  // be recorded. The identity map lets update() see the key really pressed.
  if (mp::InputState* in = mp::Input::state()) in->setKeyMap(mp::InputState::identityKeyMap());
  if (mp::Text* t = message.get())
    t->setText(fmt::format("Press a key for {} (Esc cancels)", ControlBindings::actionName(DriveAction(action))));
  show();
}

void ControlsScreen::update() {
  if (waiting_ < 0) return;
  Key pressed = Key::None;
  // The scan starts after None and stops at the first hit, so of two keys pressed in one frame the
  // lower code wins.
  for (int k = int(Key::None) + 1; k < mp::kKeyCount && pressed == Key::None; ++k)
    if (mp::Input::getKeyDown(Key(k))) pressed = Key(k);
  if (pressed == Key::None) return;
  const DriveAction a = DriveAction(waiting_);
  // Cleared before store(), whose show() would otherwise still write "..." for this action.
  waiting_ = -1;
  std::string said;
  // Escape cancels except for Pause, which may itself be bound to Escape.
  if (pressed == Key::Escape && a != DriveAction::Pause) {
    said = "Unchanged";
  } else if (auto clash = bindings_.rebind(a, pressed)) {
    // rebind() has already swapped the keys here. With Horn on H and Camera on C, choosing C for
    // Horn reports that Camera is now on H.
    said = fmt::format("{} was {}: {} is now on {}", mp::keyName(pressed), ControlBindings::actionName(*clash),
                       ControlBindings::actionName(*clash), mp::keyName(bindings_.key(*clash)));
  } else {
    said = fmt::format("{} is on {}", ControlBindings::actionName(a), mp::keyName(pressed));
  }
  if (mp::Text* t = message.get()) t->setText(said);
  // Needed after a cancel too, since its apply() replaces the identity map set by Rebind().
  store();
}

void ControlsScreen::onDisable() {
  // Closed while waiting: the bindings come back as they were.
  if (waiting_ < 0) return;
  waiting_ = -1;
  // bindings_ was not touched during the wait, so nothing needs saving. Without this call the
  // identity map would stay and the chosen keys would stop working.
  bindings_.apply();
}

void ControlsScreen::SetSensitivity() {
  if (mp::Slider* s = sensitivity.get()) bindings_.sensitivity = s->value;
  store();
}

void ControlsScreen::SetDeadZone() {
  if (mp::Slider* s = deadZone.get()) bindings_.deadZone = s->value;
  store();
}

void ControlsScreen::CalibrateTilt() {
  // Reads the device at this moment, so it must already be held in the driving position when the
  // button is pressed.
  bindings_.calibrateTilt();
  if (mp::Text* t = message.get()) t->setText("Tilt calibrated: the device as held now steers straight");
  store();
}

void ControlsScreen::SetTiltSensitivity() {
  if (mp::Slider* s = tiltSensitivity.get()) bindings_.tilt.sensitivity = s->value;
  store();
}

void ControlsScreen::ResetControls() {
  // Ends a pending rebind, so the next key pressed is not taken as a binding and show() writes the
  // key's name again.
  waiting_ = -1;
  bindings_ = ControlBindings::reset();
  if (mp::Text* t = message.get()) t->setText("Controls reset to the defaults");
  show();
}

}  // namespace game
