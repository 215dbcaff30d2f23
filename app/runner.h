#pragma once
// Runs the game from parsed options: windowed or headless, with replays,
// screenshots, a content check. Returns the process exit code:
// 0 done, 1 content errors (--check), 2 bad input (option, scene, replay),
// 3 --until text not seen in time, 4 output (a screenshot, a recording) not written,
// 5 progress lost (changes the store could not write by exit), 6 the store is in
// use by another running copy of the game.

#include "app/options.h"

namespace mp::app {

/// The start scene, where the player chooses the bus or the truck game.
inline constexpr const char* kStartScene = "Start";
/// Exit code of a run whose screenshots or recording could not be written.
inline constexpr int kExitOutputFailed = 4;
/// Exit code of a run that ends with changes to the store it could not write.
inline constexpr int kExitProgressLost = 5;
/// Exit code of a second copy of the game started on a store another copy holds.
inline constexpr int kExitStoreInUse = 6;
/// Where `--demo` starts when no scene is named.
inline constexpr const char* kBusDemoScene = "Parking Mode city";

[[nodiscard]] int run(const Options& options);
/// The scenes of the content folder the options name, for messages: sorted,
/// comma-separated, a name with a space in quotes.
[[nodiscard]] std::string sceneList(const Options& options);

}  // namespace mp::app
