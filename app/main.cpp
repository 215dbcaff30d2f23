// motorpool: the game executable.

#include <csignal>
#include <cstdio>

#include "app/options.h"
#include "app/runner.h"

int main(int argc, char** argv) {
  // A write past a file-size limit fails as an error (EFBIG) that the store and
  // the outputs report, instead of killing the game with the player's progress.
  std::signal(SIGXFSZ, SIG_IGN);
  auto parsed = mp::app::parseOptions(argc, argv);
  if (parsed.exitCode >= 0) {
    // Help goes to standard output only when asked for; errors to standard error.
    std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
    std::fputc('\n', parsed.exitCode == 0 ? stdout : stderr);
    return parsed.exitCode;
  }
  return mp::app::run(parsed.options);
}
