#include "game/play/chance.h"

#if __has_include("engine/core/random.h")
#include "engine/core/random.h"
#define MP_HAS_ENGINE_RANDOM 1
#else
#include <random>
#endif

namespace game {

int randomInclusive(int min, int maxInclusive) {
#ifdef MP_HAS_ENGINE_RANDOM
  return mp::Random::range(min, maxInclusive + 1);
#else
  // Until the engine's source is in this tree: a fixed seed, so runs still repeat.
  static std::mt19937 generator(1);
  if (maxInclusive < min) return min;
  return std::uniform_int_distribution<int>(min, maxInclusive)(generator);
#endif
}

}  // namespace game
