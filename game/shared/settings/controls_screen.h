#pragma once
// The controls screen of both games' settings: each driving action's key (a
// press on its button, then the next key pressed, binds it; Escape cancels)
// and controller button (likewise with the next controller button), which
// stick steers and which drives (or the triggers) and whether each is
// inverted, the steering sensitivity and dead zone, the tilt's calibration
// (the device as held now is level) and sensitivity, and a reset of all of
// it. Every change is stored and applied to the input at once
// (ControlBindings); a clash is said in `message` and the two actions swap.
//
// While it waits the input reads keys as pressed (no bindings) and the
// controller's buttons as nothing, so what the player presses is what is
// stored and does nothing else (Start does not pause, Escape only cancels).

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "game/shared/play/control_bindings.h"

namespace mp {
class Slider;
class Text;
}  // namespace mp

namespace game {

class ControlsScreen : public mp::Behaviour {
 public:
  /// One per action, in DriveAction order: the text on its key button.
  std::vector<mp::Ref<mp::Text>> keyTexts;
  /// One per action, in DriveAction order: the text on its controller button.
  std::vector<mp::Ref<mp::Text>> padTexts;
  /// The texts of the stick choices, in CycleStick order.
  std::vector<mp::Ref<mp::Text>> stickTexts;
  mp::Ref<mp::Text> message;
  mp::Ref<mp::Slider> sensitivity;
  mp::Ref<mp::Slider> deadZone;
  mp::Ref<mp::Slider> tiltSensitivity;

  void Rebind(int action);
  void RebindPad(int action);
  /// 0: the steering stick (left, right); 1: the drive stick (left, right,
  /// triggers); 2: steering inverted or not; 3: drive inverted or not.
  void CycleStick(int which);
  void SetSensitivity();
  void SetDeadZone();
  void ResetControls();
  /// The device as held now is level.
  void CalibrateTilt();
  void SetTiltSensitivity();
  /// The action waiting for a key or button, or -1.
  int waiting() const { return waiting_; }
  bool waitingForPad() const { return waiting_ >= 0 && waitingPad_; }
  /// How a controller button is shown ("A", "Start", "Pad Up", "L Shoulder").
  static std::string_view padLabel(mp::PadButton b);
  const ControlBindings& bindings() const { return bindings_; }

  void start() override;
  void update() override;
  void onDisable() override;
  static void registerType();

 private:
  void show();
  void store();
  void wait(int action, bool pad);
  void bound(DriveAction a, std::optional<DriveAction> clash, std::string_view was, std::string_view now);
  ControlBindings bindings_;
  int waiting_ = -1;
  bool waitingPad_ = false;
};

}  // namespace game
