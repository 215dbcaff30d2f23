/*
 * Runs key and controller rebinding as a small wait state. Rebind and RebindPad put an action in
 * waiting_, update() looks each frame for the press that answers it, and bound() words the result.
 * Changes to the bindings end in store(), which saves bindings_, applies them to the input and
 * redraws the widgets from them. A reset replaces bindings_ as a whole and only redraws. Closing
 * the screen in the middle of a wait drops the wait and applies the bindings again.
 */
#include "game/shared/settings/controls_screen.h"

#include <fmt/format.h>

#include <array>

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
      .field("padTexts", &ControlsScreen::padTexts)
      .field("stickTexts", &ControlsScreen::stickTexts)
      .field("message", &ControlsScreen::message)
      .field("sensitivity", &ControlsScreen::sensitivity)
      .field("deadZone", &ControlsScreen::deadZone)
      .field("tiltSensitivity", &ControlsScreen::tiltSensitivity)
      .op("Rebind", &ControlsScreen::Rebind)
      .op("RebindPad", &ControlsScreen::RebindPad)
      .op("CycleStick", &ControlsScreen::CycleStick)
      .op("SetSensitivity", &ControlsScreen::SetSensitivity)
      .op("SetDeadZone", &ControlsScreen::SetDeadZone)
      .op("ResetControls", &ControlsScreen::ResetControls)
      .op("CalibrateTilt", &ControlsScreen::CalibrateTilt)
      .op("SetTiltSensitivity", &ControlsScreen::SetTiltSensitivity);
}

// The table is indexed by the button's number, so its entries must keep the order of
// mp::PadButton. A number past the end gives an empty text, and so does a negative one, which
// turns into a huge size_t.
std::string_view ControlsScreen::padLabel(mp::PadButton b) {
  static constexpr std::array<std::string_view, mp::kPadButtonCount> labels = {
      "A",          "B",          "X",      "Y",        "Back",     "Start",    "L Stick", "R Stick",
      "L Shoulder", "R Shoulder", "Pad Up", "Pad Down", "Pad Left", "Pad Right"};
  return size_t(b) < labels.size() ? labels[size_t(b)] : "";
}

namespace {
// The number of stick texts and of CycleStick cases; show() lists the four in the same order as
// the switch there.
constexpr int kStickChoices = 4;
// Whatever is neither Right nor Triggers reads as the left stick.
std::string_view stickLabel(mp::PadStick s) {
  return s == mp::PadStick::Right ? "RIGHT STICK" : s == mp::PadStick::Triggers ? "TRIGGERS" : "LEFT STICK";
}
}  // namespace

void ControlsScreen::start() {
  bindings_ = ControlBindings::load();
  bindings_.apply();
  show();
}

// Redraws every widget from bindings_ and the wait state. Text lists shorter than the number of
// actions and empty references are tolerated: those entries are simply not drawn.
void ControlsScreen::show() {
  // The action being rebound shows "..." in the column that waits, key or controller. With
  // waiting_ at -1 no index matches, so each row shows its binding.
  for (int i = 0; i < kDriveActionCount && size_t(i) < keyTexts.size(); ++i)
    if (mp::Text* t = keyTexts[size_t(i)].get())
      t->setText(i == waiting_ && !waitingPad_ ? "..." : std::string(mp::keyName(bindings_.key(DriveAction(i)))));
  for (int i = 0; i < kDriveActionCount && size_t(i) < padTexts.size(); ++i)
    if (mp::Text* t = padTexts[size_t(i)].get())
      t->setText(i == waiting_ && waitingPad_ ? "..." : std::string(padLabel(bindings_.padButton(DriveAction(i)))));
  const std::string_view sticks[kStickChoices] = {stickLabel(bindings_.steerStick), stickLabel(bindings_.driveStick),
                                                  bindings_.invertSteer ? "INVERTED" : "NORMAL",
                                                  bindings_.invertDrive ? "INVERTED" : "NORMAL"};
  for (size_t i = 0; i < size_t(kStickChoices) && i < stickTexts.size(); ++i)
    if (mp::Text* t = stickTexts[i].get()) t->setText(std::string(sticks[i]));
  // The sliders are set without notifying, since a change handler that calls SetSensitivity()
  // would store and come back here.
  if (mp::Slider* s = sensitivity.get()) s->setValueWithoutNotify(bindings_.sensitivity);
  if (mp::Slider* s = deadZone.get()) s->setValueWithoutNotify(bindings_.deadZone);
  if (mp::Slider* s = tiltSensitivity.get()) s->setValueWithoutNotify(bindings_.tilt.sensitivity);
}

// The common end of a change. Applying also replaces the maps wait() put in, so a finished or
// cancelled rebind must pass through here, with waiting_ already cleared or show() would still
// draw "...".
void ControlsScreen::store() {
  bindings_.save();
  bindings_.apply();
  show();
}

void ControlsScreen::Rebind(int action) { wait(action, false); }
void ControlsScreen::RebindPad(int action) { wait(action, true); }

// Begins a rebind, or moves a running one to another action or device, as there is only one
// waiting_. A bad index is logged and leaves the state untouched.
void ControlsScreen::wait(int action, bool pad) {
  if (action < 0 || action >= kDriveActionCount) {
    mp::Log::warnf("ControlsScreen.{}({}): actions are 0..{}", pad ? "RebindPad" : "Rebind", action,
                   kDriveActionCount - 1);
    return;
  }
  waiting_ = action;
  waitingPad_ = pad;
  // With the usual key map still in force, update() would see the bound meaning of a key rather
  // than the key pressed.
  if (mp::InputState* in = mp::Input::state()) {
    in->setKeyMap(mp::InputState::identityKeyMap());
    in->setPadMap(mp::PadMap::silent());
  }
  const std::string_view name = ControlBindings::actionName(DriveAction(action));
  if (mp::Text* t = message.get())
    t->setText(pad ? fmt::format("Press a controller button for {} (Esc cancels)", name)
                   : fmt::format("Press a key for {} (Esc cancels)", name));
  show();
}

// Words the result after the rebind is done. Moving an action from Q to E, where E belonged to an
// action named Pause, gives "E was Pause: Pause is now on Q"; without a clash it names only the
// action and its new key.
void ControlsScreen::bound(DriveAction a, std::optional<DriveAction> clash, std::string_view was,
                           std::string_view now) {
  std::string said = clash ? fmt::format("{} was {}: {} is now on {}", now, ControlBindings::actionName(*clash),
                                         ControlBindings::actionName(*clash), was)
                           : fmt::format("{} is on {}", ControlBindings::actionName(a), now);
  if (mp::Text* t = message.get()) t->setText(said);
}

// Idle unless an action waits. Without a press it returns and tries again next frame, so a wait
// has no time limit.
void ControlsScreen::update() {
  if (waiting_ < 0) return;
  const DriveAction a = DriveAction(waiting_);
  // Escape cancels, but for Pause it is a key like any other.
  const bool cancel = mp::Input::getKeyDown(Key::Escape) && (waitingPad_ || a != DriveAction::Pause);
  // While a controller button is awaited, Escape cancels for Pause too, because no key could be
  // the answer.
  if (cancel) {
    waiting_ = -1;
    if (mp::Text* t = message.get()) t->setText("Unchanged");
    store();
    return;
  }
  if (waitingPad_) {
    const mp::InputState* in = mp::Input::state();
    std::optional<mp::PadButton> pressed;
    // If several buttons go down in one frame, the lowest-numbered one wins. Without an input
    // state nothing is found and the wait goes on.
    for (int b = 0; in && b < mp::kPadButtonCount && !pressed; ++b)
      if (in->padButtonDown(mp::PadButton(b))) pressed = mp::PadButton(b);
    if (!pressed) return;
    waiting_ = -1;
    // Read before rebindPad() changes the binding, as the message needs the old button.
    const mp::PadButton old = bindings_.padButton(a);
    bound(a, bindings_.rebindPad(a, *pressed), padLabel(old), padLabel(*pressed));
    store();
    return;
  }
  Key pressed = Key::None;
  // Starts just after Key::None, which marks "nothing found". Escape gets this far only when Pause
  // is waiting for a key, and is then bound like the others.
  for (int k = int(Key::None) + 1; k < mp::kKeyCount && pressed == Key::None; ++k)
    if (mp::Input::getKeyDown(Key(k))) pressed = Key(k);
  if (pressed == Key::None) return;
  waiting_ = -1;
  const Key old = bindings_.key(a);
  bound(a, bindings_.rebind(a, pressed), mp::keyName(old), mp::keyName(pressed));
  store();
}

// Steps one choice and stores it; an unknown index is logged and nothing is stored.
void ControlsScreen::CycleStick(int which) {
  using mp::PadStick;
  switch (which) {
    case 0: bindings_.steerStick = bindings_.steerStick == PadStick::Left ? PadStick::Right : PadStick::Left; break;
    // Wraps round at Count: with three values, 2 goes to (2 + 1) % 3 = 0.
    case 1: bindings_.driveStick = PadStick((int(bindings_.driveStick) + 1) % int(PadStick::Count)); break;
    case 2: bindings_.invertSteer = !bindings_.invertSteer; break;
    case 3: bindings_.invertDrive = !bindings_.invertDrive; break;
    default:
      mp::Log::warnf("ControlsScreen.CycleStick({}): choices are 0..{}", which, kStickChoices - 1);
      return;
  }
  store();
}

// Without this the maps set by wait() would stay in force after the screen is gone. Nothing is
// saved, since a waiting action has not changed yet.
void ControlsScreen::onDisable() {
  // Closed while waiting: the bindings come back as they were.
  if (waiting_ < 0) return;
  waiting_ = -1;
  bindings_.apply();
}

// The value is read from the slider, not passed in. Without a slider the old value is kept and
// stored again.
void ControlsScreen::SetSensitivity() {
  if (mp::Slider* s = sensitivity.get()) bindings_.sensitivity = s->value;
  store();
}

void ControlsScreen::SetDeadZone() {
  if (mp::Slider* s = deadZone.get()) bindings_.deadZone = s->value;
  store();
}

void ControlsScreen::CalibrateTilt() {
  bindings_.calibrateTilt();
  if (mp::Text* t = message.get()) t->setText("Tilt calibrated: the device as held now steers straight");
  store();
}

void ControlsScreen::SetTiltSensitivity() {
  if (mp::Slider* s = tiltSensitivity.get()) bindings_.tilt.sensitivity = s->value;
  store();
}

// A pending rebind is dropped first, so the next press cannot overwrite the fresh defaults and no
// row is left showing "...".
void ControlsScreen::ResetControls() {
  waiting_ = -1;
  bindings_ = ControlBindings::reset();
  if (mp::Text* t = message.get()) t->setText("Controls reset to the defaults");
  show();
}

}  // namespace game
