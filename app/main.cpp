// motorpool: the game executable.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/options.h"
#include "app/runner.h"
#include "engine/core/log.h"

namespace {

bool hasDisplay() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#endif
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = mp::app::parseOptions(argc, argv);
  if (parsed.exitCode == 0) {
    // Help goes to standard output only when asked for; errors to standard error.
    std::string help = parsed.message;
    while (!help.empty() && help.back() == '\n') help.pop_back();
    std::printf("%s\n\nScenes (--scene NAME; quote a name with spaces): %s\n", help.c_str(),
                mp::app::sceneList(parsed.options).c_str());
    return 0;
  }
  if (parsed.exitCode > 0) {
    mp::Log::error(parsed.message + " (motorpool --help lists the options)");
#ifdef __EMSCRIPTEN__
    std::printf("web: exit %d\n", parsed.exitCode);  // the page hears of every end
    std::fflush(stdout);
#endif
    return parsed.exitCode;
  }
  mp::app::Options& o = parsed.options;
  // Without a display a window would be drawn offscreen, in real time, unseen and without end.
  if (!o.headless && !o.check && !hasDisplay()) {
    const bool showsSomething = o.seconds || o.until || !o.screenshots.empty() || !o.replayPath.empty() ||
                                o.demo || !o.audioOutPath.empty();
    if (!showsSomething) {
      mp::Log::error(
          "no display here (DISPLAY and WAYLAND_DISPLAY are unset), so a window would show nothing. Run "
          "headless: motorpool --headless --seconds 10 --screenshot 5:shot.png (or scripts/run, which does that)");
      return 2;
    }
    mp::Log::warn("no display here: running headless (as --headless: frames of 1/60 s as fast as possible)");
    o.headless = true;
  }
  return mp::app::run(o);
}
