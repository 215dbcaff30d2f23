#pragma once
// The game's draws of chance, all from the engine's seeded random source so a
// replay pays the same coins every run.

namespace game {

/// A uniform integer from `min` to `maxInclusive`, both included.
int randomInclusive(int min, int maxInclusive);

}  // namespace game
