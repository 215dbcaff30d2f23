#pragma once
// Registers the physics component types with the type registry (call once at start-up).

namespace mp {

void registerPhysicsTypes();

}  // namespace mp
