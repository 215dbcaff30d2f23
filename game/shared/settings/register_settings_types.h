#pragma once
// Registers the settings screen, its loaders, the overlays and the light effects.

namespace game {
void registerSettingsTypes();
}
