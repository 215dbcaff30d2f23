#pragma once
// Replay files: timed input, one event per line, '#' starts a comment, times are
// seconds of frame clock from the start of the run.
//
//   0.5  call LevelManager.CityParkingClick
//   0.6  click LevelManager.buttons[0]
//   2.0  key Up down
//   6.0  press Canvas/Controls/Throttle
//   8.0  drag RotatorZone 120 0
//   9.0  tilt 0.3 0 0
//   9.5  pad A down       a game controller button (down|up), by its name
//   9.6  pad LeftX -0.5   a controller axis (sticks -1..1, triggers 0..1)
//   0    seed 42          the run's random seed (a recording writes it)
//
// Targets with spaces are quoted: click "Canvas/Level Panel/Play".

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/key.h"
#include "engine/input/pad.h"

namespace mp {

struct ReplayArg {
  enum Kind { None, Int, Float, String, Target } kind = None;
  int i = 0;
  float f = 0;
  std::string text;  ///< the string, or the target
};

struct ReplayEvent {
  enum Verb { Call, Click, Press, Release, Drag, KeyE, Tilt, Seed, PadButtonE, PadAxisE } verb = Call;
  double time = 0;
  int line = 0;
  std::string target;  ///< click/press/release/drag: the widget; call: "Type.Operation"
  Key key = Key::None;
  bool down = false;
  PadButton button = PadButton::A;
  PadAxis padAxis = PadAxis::LeftX;
  Vec3 v{0};  ///< drag: dx, dy (pixels); tilt: x, y, z; pad axis: x
  ReplayArg arg;
  uint64_t seed = 0;  ///< seed: the random seed
};

/// Longest line a replay may have, in bytes.
inline constexpr std::size_t kMaxReplayLine = 4096;
/// Largest replay file, in bytes (hours of recorded play fit several times over).
inline constexpr std::size_t kMaxReplayBytes = std::size_t(32) << 20;
/// Largest tilt component, in g (phones measure up to about 16).
inline constexpr double kMaxTiltG = 16;
/// Largest drag offset, in pixels.
inline constexpr double kMaxDragPixels = 100000;

/// A line that does not parse: the line number and what is wrong.
struct ReplayError : std::runtime_error {
  int line;
  ReplayError(int l, const std::string& what) : std::runtime_error(what), line(l) {}
};

/// The seed a replay asks for (its last seed line), if any.
[[nodiscard]] std::optional<uint64_t> replaySeed(const std::vector<ReplayEvent>& events);
/// Parses a replay's text; events come out in time order (ties keep file order).
[[nodiscard]] std::vector<ReplayEvent> parseReplay(const std::string& text);
/// Reads and parses a file; ReplayError line 0 when it cannot be read, is not a
/// regular file (a FIFO, a device) or is larger than kMaxReplayBytes.
[[nodiscard]] std::vector<ReplayEvent> loadReplay(const std::string& path);
/// The line that parseReplay reads back as `e` (for recording).
std::string formatReplayEvent(const ReplayEvent& e);

}  // namespace mp
