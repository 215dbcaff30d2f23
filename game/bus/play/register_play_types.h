#pragma once
// Registers the level-play behaviours (mode managers, HUD, level triggers, bus
// camera and goal marker) with the type registry.

namespace game {
void registerPlayTypes();
}
