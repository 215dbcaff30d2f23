#pragma once
// The controls screen of both games' settings: each driving action's key (a
// press on its button, then the next key pressed, binds it; Escape cancels),
// the steering sensitivity and dead zone, the tilt's calibration (the device
// as held now is level) and sensitivity, and a reset. Every change is stored
// and applied to the input at once (ControlBindings); a clash is said in
// `message` and the two actions swap keys.
//
// While it waits for a key the input reads keys as pressed (no bindings), so
// the key the player presses is the one stored.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "game/play/control_bindings.h"

namespace mp {
class Slider;
class Text;
}  // namespace mp

namespace game {

class ControlsScreen : public mp::Behaviour {
 public:
  /// One per action, in DriveAction order: the text on its key button.
  std::vector<mp::Ref<mp::Text>> keyTexts;
  mp::Ref<mp::Text> message;
  mp::Ref<mp::Slider> sensitivity;
  mp::Ref<mp::Slider> deadZone;
  mp::Ref<mp::Slider> tiltSensitivity;

  void Rebind(int action);
  void SetSensitivity();
  void SetDeadZone();
  void ResetControls();
  /// The device as held now is level.
  void CalibrateTilt();
  void SetTiltSensitivity();
  /// The action waiting for a key, or -1.
  int waiting() const { return waiting_; }
  const ControlBindings& bindings() const { return bindings_; }

  void start() override;
  void update() override;
  void onDisable() override;
  static void registerType();

 private:
  void show();
  void store();
  ControlBindings bindings_;
  int waiting_ = -1;
};

}  // namespace game
