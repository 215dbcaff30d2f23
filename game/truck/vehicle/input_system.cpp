/*
 * Gathers throttle, steering and hand brake from several sources into motorInput, steerInput and
 * handBrake, and hands them to the KitController, if there is one, at the end of each update.
 * Begin picks the control set from the stored preference and sets begun_, without which update
 * does nothing. Within update the later writer wins: tilt, then wheel, then keys. The touch
 * operations write the same members from outside update, so in Keyboard mode the keys replace
 * their values before the kit sees them.
 */
#include "game/truck/vehicle/input_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/image.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/play/pause.h"
#include "kits/drive/drive_input.h"
#include "kits/truckkit/camera_switch.h"
#include "kits/truckkit/horn.h"
#include "kits/truckkit/kit_controller.h"
#include "kits/truckkit/steering_wheel.h"

namespace game {

using namespace mp;

namespace {
// Tolerates an unset or vanished object, so a level may leave out any of the optional controls.
void show(Ref<SceneObject>& o, bool on) {
  if (SceneObject* p = o.get()) p->setActive(on);
}
}  // namespace

void InputSystem::registerType() {
  // The numbers repeat InputType's values, so both lists have to be changed together.
  TypeRegistry::global().addEnum<InputType>("InputType", {{"Keyboard", 0}, {"Mobile", 1}});
  TypeRegistry::global()
      .add<InputSystem>("InputSystem")
      .field("controllType", &InputSystem::controllType)
      .field("autoSwitch", &InputSystem::autoSwitch)
      .runtime("controller", &InputSystem::controller)
      .runtime("motorInput", &InputSystem::motorInput)
      .runtime("steerInput", &InputSystem::steerInput)
      .runtime("handBrake", &InputSystem::handBrake)
      .runtime("reversing", &InputSystem::reversing)
      .field("reverseImage", &InputSystem::reverseImage)
      .field("reverseOffSprite", &InputSystem::reverseOffSprite)
      .field("reverseOnSprite", &InputSystem::reverseOnSprite)
      .field("steeringWheel", &InputSystem::steeringWheel)
      .field("sWheelControl", &InputSystem::sWheelControl)
      .field("sWheel", &InputSystem::sWheel)
      .field("arrowKeys", &InputSystem::arrowKeys)
      .field("mobileControlls", &InputSystem::mobileControlls)
      .field("keyboardHints", &InputSystem::keyboardHints)
      .field("accelSensibility", &InputSystem::accelSensibility)
      .field("accelSmooth", &InputSystem::accelSmooth)
      .runtime("curAc", &InputSystem::curAc)
      .field("accelInput", &InputSystem::accelInput)
      .runtime("hornComponent", &InputSystem::hornComponent)
      .op("Throttle", &InputSystem::Throttle)
      .op("ThrottleRelease", &InputSystem::ThrottleRelease)
      .op("Steer", &InputSystem::Steer)
      .op("SteerRelease", &InputSystem::SteerRelease)
      .op("Brake", &InputSystem::Brake)
      .op("ToggleReversing", &InputSystem::ToggleReversing)
      .op("NextCamera", &InputSystem::NextCamera);
}

void InputSystem::start() { startRoutine(Begin()); }

Routine InputSystem::Begin() {
  hornComponent = object().getComponent<Horn>();
  // Without a stored choice this reads 0, the arrow buttons. A value other than 0, 1 or 2 leaves
  // the scene's own settings untouched.
  switch (Prefs::getInt(keys::kControll, 0)) {
    case 0:
      show(sWheel, false);
      show(arrowKeys, true);
      sWheelControl = false;
      break;
    case 1:
      show(sWheel, true);
      show(arrowKeys, false);
      sWheelControl = true;
      break;
    case 2:
      show(sWheel, false);
      show(arrowKeys, false);
      accelInput = true;
      break;
    default: break;
  }
  // The controller is looked up only after this wait; until then update returns at its begun_
  // test.
  co_await EndOfFrame{};
  controller = engine().findObjectOfType<KitController>();
  // A set chosen in the menu is meant to be used, whatever the device.
  if (autoSwitch || Prefs::hasKey(keys::kControll)) controllType = InputType::Mobile;
  show(mobileControlls, controllType != InputType::Keyboard);
  show(keyboardHints, controllType == InputType::Keyboard);
  // Set last, so that update never runs with the controller or control type still undecided.
  begun_ = true;
}

void InputSystem::switchToMobile() {
  controllType = InputType::Mobile;
  show(mobileControlls, true);
  show(keyboardHints, false);
}

void InputSystem::readTilt() {
  // The blend is the share of the way to the new reading covered this frame, capped at 1 so a long
  // frame cannot overshoot. With accelSmooth 0.5 and a frame of 0.02 s it is 0.04.
  float blend = std::min(1.0f, Time::deltaTime() / accelSmooth);
  curAc = glm::mix(curAc, Input::acceleration(), blend);
  // With accelSensibility 10, a smoothed x of 0.05 steers by 0.5, and 0.1 or more steers fully.
  steerInput = std::clamp(curAc.x * accelSensibility, -1.0f, 1.0f);
}

void InputSystem::readWheel() {
  // The lower bound on the divisor keeps a maximum angle of zero from dividing by zero.
  if (SteeringWheel* w = steeringWheel.get()) steerInput = w->angle() / std::max(w->maximumSteeringAngle, 1e-3f);
}

void InputSystem::readDriveKeys() {
  const drive::DriveInput keys = drive::keyboardInput();
  // The keys give no reverse throttle: the sign comes from reversing alone, and a negative
  // throttle becomes the hand brake two lines below.
  motorInput = keys.throttle <= 0 ? 0.0f : (reversing ? -1.0f : 1.0f);
  steerInput = keys.steer;
  handBrake = keys.handbrake || keys.throttle < 0;
}

void InputSystem::readCommandKeys() {
  if (Input::getKeyDown(Key::R)) {
    reversing = !reversing;
    if (reverseImage) showReverse();
  }
  if (Input::getKey(Key::Escape))
    if (Pause* pause = object().getComponent<Pause>()) pause->SetPause();
  if (Horn* horn = hornComponent.get()) {
    if (Input::getKey(Key::H)) horn->startHorn();
    if (Input::getKeyUp(Key::H) || drive::brakeKeyReleased()) horn->stopHorn();
  }
  if (Input::getKeyDown(Key::C)) NextCamera();
}

// Keys held drive; once let go the truck must not run on with their last values.
void InputSystem::mergeDriveKeys() {
  if (drive::driveKeysHeld()) {
    readDriveKeys();
    // Remembered so that letting go zeroes the values once. Zeroing on every keyless frame would
    // wipe out what the touch buttons wrote.
    keysDrove_ = true;
  } else if (keysDrove_) {
    motorInput = steerInput = 0;
    handBrake = false;
    keysDrove_ = false;
  }
}

namespace {
/// A finger (not the mouse, pointer 0) is on the screen: this is a touch device.
bool fingerOnScreen() {
  for (const Touch& t : Input::touches())
    if (t.id != 0) return true;
  return false;
}
}  // namespace

void InputSystem::update() {
  if (!begun_) return;
  // This goes one way: nothing in update returns to Keyboard, so lifting the finger keeps the
  // touch layout.
  if (controllType == InputType::Keyboard && fingerOnScreen()) switchToMobile();
  if (accelInput) readTilt();
  if (sWheelControl) readWheel();
  KitController* kit = controller.get();
  // A drivetrain truck: TruckInput takes these values and serves the keys itself.
  if (!kit) return;
  // Keyboard mode writes the values even when no key is down; Mobile mode lets the keys write only
  // while held and once on release.
  if (controllType == InputType::Keyboard) {
    readDriveKeys();
  } else {
    mergeDriveKeys();
  }
  readCommandKeys();
  kit->move(motorInput, steerInput, handBrake);
}

// The direction is taken at the moment of the call; toggling reversing later does not turn a value
// already stored.
void InputSystem::Throttle() { motorInput = reversing ? -1.0f : 1.0f; }

void InputSystem::ThrottleRelease() {
  if (controllType == InputType::Mobile) motorInput = 0;
}

// Each call covers part of the way to full lock, so steering builds up over repeated calls. At 60
// frames a second the blend is 34/60, about 0.57: from 0 the first call gives 0.57 and the second
// 0.81. Frames longer than 1/34 s reach full lock at once.
void InputSystem::Steer(bool state) {
  float blend = std::min(1.0f, Time::deltaTime() * kSteerRate);
  steerInput = glm::mix(steerInput, state ? 1.0f : -1.0f, blend);
}

void InputSystem::SteerRelease() {
  if (controllType == InputType::Mobile) steerInput = 0;
}

void InputSystem::Brake(bool state) { handBrake = state; }

void InputSystem::showReverse() {
  Image* img = reverseImage.get();
  if (!img) return;
  img->sprite = reversing ? reverseOnSprite : reverseOffSprite;
}

void InputSystem::ToggleReversing() {
  reversing = !reversing;
  showReverse();
}

void InputSystem::NextCamera() {
  if (auto* s = engine().findObjectOfType<CameraSwitch>()) s->nextCamera();
}

}  // namespace game
