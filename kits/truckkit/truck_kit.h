#pragma once
// The truck kit: a controller that drives physics wheels, an on-screen
// steering wheel, a horn, a camera switch and a chase camera rig. Depends on
// the engine only.

namespace mp {

/// Registers the kit's component types.
void registerTruckKitTypes();

}  // namespace mp
