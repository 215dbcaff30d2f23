#pragma once
// The run state: every static field the games keep for the life of the process
// (the selection record, the scene singletons such as `UIManager::instance` and
// `BusSelection::instnace`, the developer and demo switches, the bus package's
// control settings and touch input) and the engine settings they apply for a
// run (master volume, quality level). resetRunState() puts all of it back to a
// fresh process's values; every test fixture and benchmark that runs game code
// calls it, so no test sees what an earlier one left.
//
// Not run state: the reward receivers (game/shared/ads/reward_receivers.h), which the
// menus wire once when their types register, and the type registry. A new
// static field belongs here: tests/game/run_state finds a `static inline`
// field of game/ or kits/buscar that the reset leaves out.

namespace game {

/// Back to a fresh process's run state (never touches the preference store).
void resetRunState();

}  // namespace game
