#pragma once
// Registers the bus menus' behaviours and the ad layer's, and hands the reward
// dispatch its receivers (the live main menu and garage).

namespace game {
void registerMenuTypes();
}
