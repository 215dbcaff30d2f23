#pragma once
// The command line of the motorpool executable.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mp {
class Engine;
}

namespace mp::app {

struct Screenshot {
  double time = 0;  ///< seconds of frame clock
  std::string path;
};

struct Options {
  bool headless = false;
  std::string scene;  ///< empty: the start scene
  std::string prefsPath;
  std::string replayPath;
  std::optional<double> seconds;
  std::optional<std::string> until;
  std::vector<Screenshot> screenshots;
  std::string ads = "ready";
  bool demo = false;
  std::string recordPath;
  std::optional<uint64_t> seed;  ///< absent: the replay's seed, else 1 headless, the clock windowed
  bool check = false;
  bool developer = false;  ///< developer aids: cheat keys, scene-view aids
  std::string contentDir;
  std::string audioOutPath;  ///< the mixed sound goes to this WAV file instead of a speaker
  std::optional<std::pair<int, int>> window;  ///< --window WxH: the window's (or headless screen's) size, pixels
  /// Not on the command line: in-process tests look at each frame after it is drawn.
  std::function<void(Engine&)> afterFrame;
};

/// Parsed options, or the message for a bad command line (exit code 2), or
/// help text (exit code 0).
struct ParseResult {
  Options options;
  int exitCode = -1;  ///< -1: run; otherwise exit at once with this code
  std::string message;
};

[[nodiscard]] ParseResult parseOptions(int argc, char** argv);

}  // namespace mp::app
