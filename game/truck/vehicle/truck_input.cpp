/*
 * Turns keyboard or touch state into one Move call per frame on the player's truck, and handles
 * the camera, horn, pause and brake-light keys. A routine gathers the references first, and
 * updates do nothing until it has set started. Touch values are used only on the mobile layout
 * with no drive key held; otherwise the controller also reads the keyboard itself, after Move. The
 * brake handlers run after Move, so the ThrottleInput they set can reach it in the next frame at
 * the earliest.
 */
#include "game/truck/vehicle/truck_input.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/render/light.h"
#include "game/truck/play/pause.h"
#include "game/truck/vehicle/input_system.h"
#include "game/truck/vehicle/truck_controller.h"
#include "kits/drive/drive_input.h"
#include "kits/truckkit/camera_switch.h"
#include "kits/truckkit/horn.h"

namespace game {

using namespace mp;

namespace {
constexpr float kBrakeLightMaterialOn = 0.1f;
}

void TruckInput::registerType() {
  TypeRegistry::global()
      .add<TruckInput>("TruckInput")
      .runtime("truckController", &TruckInput::truckController)
      .runtime("camSwitch", &TruckInput::camSwitch)
      .runtime("SteerInput", &TruckInput::SteerInput)
      .runtime("ThrottleInput", &TruckInput::ThrottleInput)
      .runtime("BrakeInput", &TruckInput::BrakeInput)
      .runtime("started", &TruckInput::started)
      .runtime("touch", &TruckInput::touch)
      .op("Brake", &TruckInput::Brake)
      .op("Throttle_Brake_Ralease", &TruckInput::Throttle_Brake_Ralease)
      .op("ChangeCamera", &TruckInput::ChangeCamera);
}

void TruckInput::start() { startRoutine(FindPartners()); }

// The search runs once. started becomes true even if no truck controller was found, and update
// then stops at its null check each frame.
Routine TruckInput::FindPartners() {
  co_await EndOfFrame{};
  camSwitch = engine().findObjectOfType<CameraSwitch>();
  if (SceneObject* truck = engine().findWithTag("Player")) truckController = truck->getComponent<TruckController>();
  touch = object().getComponent<InputSystem>();
  started = true;
}

void TruckInput::update() {
  if (!started) return;
  TruckController* truck = truckController.get();
  if (!truck) return;
  SteerInput = drive::keyboardInput().steer;
  // On the touch layout the on-screen controls drive; the keyboard axes would
  // overwrite them with 0 every frame, so they are read only while a key is held.
  InputSystem* pad = touch.get();
  const bool byTouch = pad && pad->mobile() && !drive::driveKeysHeld();
  if (byTouch) {
    SteerInput = pad->steerInput;
    ThrottleInput = pad->motorInput;
    // The on-screen brake is all or nothing: with the controller's default brakePower of 400, this
    // is 400 while held and 0 otherwise.
    BrakeInput = pad->handBrake ? truck->brakePower : 0.0f;
  }
  truck->Move(SteerInput, ThrottleInput, BrakeInput, byTouch && pad->handBrake);
  if (!byTouch) truck->InputKeyboard();
  if (Input::getKeyDown(Key::C)) ChangeCamera();
  if (Horn* horn = object().getComponent<Horn>()) {
    if (Input::getKeyDown(Key::H)) horn->startHorn();
    if (Input::getKeyUp(Key::H)) horn->stopHorn();
  }
  if (Input::getKeyDown(Key::Escape))
    if (Pause* pause = object().getComponent<Pause>()) pause->SetPause();
  if (drive::brakeKeyHeld()) Brake();
  if (drive::brakeKeyReleased()) Throttle_Brake_Ralease();
}

// Changes at most the first two back lights, so in a list of four, entries 2 and 3 keep their
// intensity. Empty references are skipped, and the material is set even when there are no lights.
void TruckInput::setBrakeLights(float intensity, float material) {
  TruckController* truck = truckController.get();
  if (!truck) return;
  for (size_t i = 0; i < 2 && i < truck->backLights.size(); ++i)
    if (Light* l = truck->backLights[i].get()) l->intensity = intensity;
  if (Material* m = truck->backLightMaterial.get()) m->setFloat("_Intensity", material);
}

// ThrottleInput stays at -1 until the release handler sets it to 0 or touch input overwrites it.
void TruckInput::Brake() {
  ThrottleInput = -1;
  setBrakeLights(1, kBrakeLightMaterialOn);
}

void TruckInput::Throttle_Brake_Ralease() {
  ThrottleInput = 0;
  setBrakeLights(0, 0);
}

void TruckInput::ChangeCamera() {
  if (CameraSwitch* s = camSwitch.get()) s->nextCamera();
}

}  // namespace game
