#pragma once
// Registers the user-interface components (fields, events and operations by
// name), their enums and the font loader.

namespace mp {

void registerUiTypes();

}  // namespace mp
