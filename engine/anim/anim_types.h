#pragma once
// Registers the animation component types with the type registry (call once at start-up).

namespace mp {

void registerAnimTypes();

}  // namespace mp
