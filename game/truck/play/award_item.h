#pragma once
// Kinds of award a truck level's award volume gives.

namespace game {

enum class AwardItem { CoinAward = 0, FualAward = 1 };

}  // namespace game
