/*
 * Adds the kit's component types to the engine one after another through their own static
 * registerType() calls; it holds no state, so a further type needs its own line here.
 */
#include "kits/truckkit/truck_kit.h"

#include "kits/truckkit/cab_camera.h"
#include "kits/truckkit/camera_switch.h"
#include "kits/truckkit/chase_camera.h"
#include "kits/truckkit/horn.h"
#include "kits/truckkit/kit_controller.h"
#include "kits/truckkit/kit_truck_effects.h"
#include "kits/truckkit/steering_wheel.h"

namespace mp {

void registerTruckKitTypes() {
  KitController::registerType();
  SteeringWheel::registerType();
  Horn::registerType();
  CameraSwitch::registerType();
  ChaseCamera::registerType();
  CabCamera::registerType();
  KitTruckEffects::registerType();
}

}  // namespace mp
