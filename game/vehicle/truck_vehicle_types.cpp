/*
 * Offers one function that registers the truck behaviours by calling the static registerType of
 * each class in turn.
 */
#include "game/vehicle/truck_vehicle_types.h"

#include "game/vehicle/drive_gauge.h"
#include "game/vehicle/input_system.h"
#include "game/vehicle/road_return.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/truck_audio.h"
#include "game/vehicle/truck_controller.h"
#include "game/vehicle/truck_demo_driver.h"
#include "game/vehicle/truck_input.h"
#include "game/vehicle/truck_lights.h"
#include "game/vehicle/truck_righting.h"
#include "game/vehicle/vehicle_spawner.h"

namespace game {

// Each class keeps its own registration, so this list only decides which types are included.
// TruckInput and InputSystem are both registered, as are TruckRoute and the TruckDemoDriver that
// follows it.
void registerTruckVehicleTypes() {
  TruckController::registerType();
  TruckAudio::registerType();
  TruckInput::registerType();
  TruckLights::registerType();
  InputSystem::registerType();
  Trailer::registerType();
  TrailerHitch::registerType();
  VehicleSpawner::registerType();
  CameraCulling::registerType();
  TruckRoute::registerType();
  TruckDemoDriver::registerType();
  TruckRighting::registerType();
  RoadReturn::registerType();
  DriveGauge::registerType();
}

}  // namespace game
