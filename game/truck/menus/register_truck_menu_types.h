#pragma once
// Registers the truck menus: splash, menu utility, level list, showroom,
// control choice, level loader, upgrades and paint.

namespace game {
void registerTruckMenuTypes();
}
