#pragma once
// Registers the truck's behaviours: drivetrain, input, audio, trailer, spawner, culling.

namespace game {

void registerTruckVehicleTypes();

}  // namespace game
