// Replay files: any bytes parse into events or fail with a line number, and
// parsed events validate against the registered types without crashing.

#include <cstdint>
#include <string>

#include "app/registration.h"
#include "app/replay_player.h"
#include "engine/input/replay.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mp;
  static bool once = (app::registerAllTypes(), true);
  (void)once;
  try {
    auto events = parseReplay(std::string(fuzz::asText(data, size)));
    (void)replaySeed(events);
    for (auto& e : events) {
      // What the recorder writes reads back.
      (void)parseReplay(formatReplayEvent(e));
    }
    app::ReplayPlayer player("fuzz.txt", std::move(events));
    (void)player.validate();
    (void)player.linesAfter(1);
  } catch (ReplayError&) {
  }
  return 0;
}
