#pragma once
// Registers the bus package's behaviours and enumerations with the type registry.

namespace mp::buscar {
void registerBuscarTypes();
}
