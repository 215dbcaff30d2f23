/*
 * Gives the type registry the two controller enumerations and then the four behaviours of the bus
 * kit.
 */
#include "kits/buscar/register_buscar_types.h"

#include "engine/core/registry.h"
#include "kits/buscar/car_controller.h"
#include "kits/buscar/controller_settings.h"
#include "kits/buscar/mobile_controls.h"

namespace mp::buscar {

void registerBuscarTypes() {
  auto& r = TypeRegistry::global();
  // The numbers repeat the enumerator values in controller_settings.h, so a change there has to be
  // made here too.
  r.addEnum<MainControllerType>("MainControllerType", {{"Keyboard", 0}, {"Mobile", 1}});
  r.addEnum<MobileControllerType>("MobileControllerType",
                                  {{"TouchScreen", 0}, {"Gyro", 1}, {"SteeringWheel", 2}, {"Joystick", 3}});
  CarController::registerType();
  TouchSteeringWheel::registerType();
  TouchJoystick::registerType();
  MobileControls::registerType();
}

}  // namespace mp::buscar
