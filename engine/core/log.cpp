#include "engine/core/log.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include <unistd.h>

#include "engine/core/text.h"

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
/// Longest engine message written, in bytes; a longer one is cut with "...".
constexpr size_t kMaxMessage = 4096;
// Engine messages quote outside text (paths, names, stored values): control
// bytes are escaped here as a last guard, so no message can move the terminal's
// cursor, set its title or start a fake line, and none runs to megabytes.
void writeMessage(std::string_view prefix, std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  bool plain = line.size() <= kMaxMessage;
  for (size_t i = 0; plain && i < line.size(); ++i) plain = line[i] >= 0x20 && line[i] < 0x7f;
  if (plain) writeLine(stderr, prefix, line);
  else writeLine(stderr, prefix, shownText(line, kMaxMessage));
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
  if (state().verbose) writeMessage("motorpool: ", line);
}
void Log::warn(std::string_view line) { writeMessage("motorpool: warning: ", line); }
void Log::error(std::string_view line) { writeMessage("motorpool: error: ", line); }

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
