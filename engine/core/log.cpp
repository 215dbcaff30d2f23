#include "engine/core/log.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace mp {
namespace {
struct LogState {
  std::mutex mutex;
  // Copied on change, not per line: a line then allocates nothing, and an
  // observer that adds or removes observers does not disturb the walk.
  std::shared_ptr<const std::map<int, Log::Observer>> observers = std::make_shared<std::map<int, Log::Observer>>();
  int nextId = 1;
  bool gameOutput = true;
  bool verbose = false;
};
LogState& state() {
  static LogState s;
  return s;
}
// Made when the library loads, with standard output's buffer, so that the
// first game line of a run does not allocate inside a frame.
char outBuffer[BUFSIZ];
[[maybe_unused]] const bool ready = [] {
  std::setvbuf(stdout, outBuffer, isatty(fileno(stdout)) ? _IOLBF : _IOFBF, sizeof outBuffer);
  state();
  return true;
}();
void writeLine(FILE* f, std::string_view prefix, std::string_view line) {
  std::fwrite(prefix.data(), 1, prefix.size(), f);
  std::fwrite(line.data(), 1, line.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}
}  // namespace

void Log::game(std::string_view line) {
  auto& s = state();
  std::shared_ptr<const std::map<int, Observer>> observers;
  {
    std::lock_guard lock(s.mutex);
    if (s.gameOutput) writeLine(stdout, "", line);
    observers = s.observers;
  }
  for (auto& [id, o] : *observers) o(line);
}
void Log::info(std::string_view line) {
  if (state().verbose) writeLine(stderr, "motorpool: ", line);
}
void Log::warn(std::string_view line) { writeLine(stderr, "motorpool: warning: ", line); }
void Log::error(std::string_view line) { writeLine(stderr, "motorpool: error: ", line); }

int Log::addObserver(Observer o) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  auto next = std::make_shared<std::map<int, Observer>>(*s.observers);
  next->emplace(id, std::move(o));
  s.observers = std::move(next);
  return id;
}
void Log::removeObserver(int id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.observers->count(id)) return;
  auto next = std::make_shared<std::map<int, Observer>>(*s.observers);
  next->erase(id);
  s.observers = std::move(next);
}
void Log::setGameOutput(bool printed) {
  std::lock_guard lock(state().mutex);
  state().gameOutput = printed;
}
void Log::setVerbose(bool verbose) { state().verbose = verbose; }

}  // namespace mp
