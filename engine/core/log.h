#pragma once
// The log. Game lines ("Game Win", "Timer", ...) go to standard output, one per
// line, exactly as written, and nothing else goes there. Engine warnings and
// errors go to standard error. Observers see game lines (for --until and tests).

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace mp {

class Log {
 public:
  using Observer = std::function<void(std::string_view line)>;

  /// Writes a game line to standard output and tells the observers.
  static void game(std::string_view line);
  static void info(std::string_view line);  ///< engine message, standard error
  static void warn(std::string_view line);
  static void error(std::string_view line);

  template <class... A>
  static void warnf(fmt::format_string<A...> f, A&&... a) { warn(fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void errorf(fmt::format_string<A...> f, A&&... a) { error(fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void infof(fmt::format_string<A...> f, A&&... a) { info(fmt::format(f, std::forward<A>(a)...)); }

  /// Adds an observer of game lines; returns its id for removeObserver.
  static int addObserver(Observer o);
  static void removeObserver(int id);
  /// When false, game lines are not printed (tests capture them through an observer).
  static void setGameOutput(bool printed);
  /// When false, info lines are dropped; warnings and errors always print.
  static void setVerbose(bool verbose);
};

}  // namespace mp
