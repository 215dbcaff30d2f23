/*
 * Adapts the engine's integer range, whose upper end is excluded, to inclusive draws.
 */
#include "game/bus/play/chance.h"

#include "engine/core/random.h"

namespace game {

int randomInclusive(int min, int maxInclusive) { return mp::Random::range(min, maxInclusive + 1); }

}  // namespace game
