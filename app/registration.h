#pragma once
// Registers every component type of the engine, kits and game with the type
// registry, once per process.

namespace mp::app {
void registerAllTypes();
}
