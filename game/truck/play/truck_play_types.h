#pragma once
// Registers the truck level's play behaviours (score keeper, clock, pause,
// triggers, follow camera).

namespace game {

void registerTruckPlayTypes();

}  // namespace game
