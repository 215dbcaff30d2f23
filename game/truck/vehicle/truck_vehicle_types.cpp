/*
 * Gathers the registration of the truck behaviours into a single call that runs each class's own
 * registerType.
 */
#include "game/truck/vehicle/truck_vehicle_types.h"

#include "game/truck/vehicle/drive_gauge.h"
#include "game/truck/vehicle/input_system.h"
#include "game/truck/vehicle/road_return.h"
#include "game/truck/vehicle/trailer.h"
#include "game/truck/vehicle/truck_audio.h"
#include "game/truck/vehicle/truck_controller.h"
#include "game/truck/vehicle/truck_demo_driver.h"
#include "game/truck/vehicle/truck_input.h"
#include "game/truck/vehicle/truck_lights.h"
#include "game/truck/vehicle/truck_righting.h"
#include "game/truck/vehicle/vehicle_spawner.h"

namespace game {

// Several types share a header: CameraCulling comes with vehicle_spawner.h and TruckRoute with
// truck_demo_driver.h. A behaviour's fields are listed in its own registerType, so a new field is
// added there and a new type needs a line here.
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
