#pragma once
// Application services: quit and open a link.

#include <string>
#include <string_view>

namespace mp {

class Application {
 public:
  /// Asks the engine to stop after this frame (quitting flushes the store).
  static void quit();
  /// The program that opens links unless replaced, by its absolute path.
  static constexpr const char* kDefaultUrlOpener = "/usr/bin/xdg-open";
  /// Shortest time between two links handed on, seconds; a link sooner is refused.
  static constexpr double kLinkIntervalSeconds = 1.0;

  /// Opens an http or https link in the system's browser, passed as an argument
  /// list without a shell, at most one link per kLinkIntervalSeconds. Anything
  /// else is refused with a warning; headless runs only log the link. Returns
  /// whether the link was handed on.
  static bool openUrl(std::string_view url);
  /// Whether a link may be opened: http(s), a public host name or address in
  /// plain ASCII (not this machine, a private or link-local network, no
  /// credentials), an optional port, no spaces or control characters.
  static bool isOpenableUrl(std::string_view url);
  /// Replaces the program that opens links (default kDefaultUrlOpener); tests
  /// point it at a fake. A path that is not absolute is refused with a warning.
  static bool setUrlOpener(std::string program);
  /// Whether this run is a demo (--demo): an automated driver plays the levels.
  static bool demo();
  static void setDemo(bool on);
};

}  // namespace mp
