#pragma once
// Application services: quit and open a link.

#include <string>
#include <string_view>

namespace mp {

class Application {
 public:
  /// Asks the engine to stop after this frame (quitting flushes the store).
  static void quit();
  /// Opens an http or https link in the system's browser, passed as an argument
  /// list without a shell. Anything else is refused with a warning; headless
  /// runs only log the link. Returns whether the link was handed on.
  static bool openUrl(std::string_view url);
  /// Whether a link may be opened: http(s), a host, no spaces or control characters.
  static bool isOpenableUrl(std::string_view url);
  /// Replaces the program that opens links (default "xdg-open"); tests point it at a fake.
  static void setUrlOpener(std::string program);
  /// Whether this run is a demo (--demo): an automated driver plays the levels.
  static bool demo();
  static void setDemo(bool on);
};

}  // namespace mp
