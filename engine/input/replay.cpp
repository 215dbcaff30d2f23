/*
 * Reads a replay script into timed ReplayEvents and writes events back as text. loadReplay fetches
 * the file and hands its text to parseReplay, which splits each line with words, turns it into an
 * event with parseLine and sorts the result by time. A line that fails to parse throws a
 * ReplayError with its number, so a caller gets a whole replay or none. formatReplayEvent goes the
 * other way, giving one line in the same grammar.
 */
#include "engine/input/replay.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/input_file.h"
#include "engine/core/text.h"
#include "engine/core/time.h"

namespace mp {

namespace {

// Splits a line into words; "quoted words" keep their spaces.
std::vector<std::string> words(const std::string& line, int lineNo) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) { ++i; continue; }
    if (line[i] == '#') break;
    if (line[i] == '"') {
      std::string w = "\"";
      ++i;
      while (i < line.size() && line[i] != '"') {
        // A backslash makes the next character plain text, so an escaped quote does not end the
        // word.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        w += line[i++];
      }
      if (i >= line.size()) throw ReplayError(lineNo, "unterminated quote");
      ++i;
      out.push_back(w + "\"");
      continue;
    }
    size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != '#') ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

bool quoted(const std::string& w) { return w.size() >= 2 && w.front() == '"' && w.back() == '"'; }
std::string unquote(const std::string& w) { return quoted(w) ? w.substr(1, w.size() - 2) : w; }

bool parseDouble(const std::string& w, double& out) {
  const char* b = w.data();
  const char* e = b + w.size();
  auto r = std::from_chars(b, e, out);
  // The whole word must be used up, so 1.5x fails. from_chars also accepts inf and nan, which
  // isfinite turns away.
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

bool parseInt(const std::string& w, int& out) {
  const char* b = w.data();
  const char* e = b + w.size();
  // out can change even when the result is false: 1.5 stores 1 and then fails on the rest.
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

/// A number of an event, within what it can mean: [-limit, limit].
float number(const std::string& w, int line, const char* what, double limit) {
  double d;
  if (!parseDouble(w, d)) throw ReplayError(line, fmt::format("{} \"{}\" is not a number", what, shownText(w)));
  // Checked as a double before narrowing, and both ends of the range are allowed.
  if (std::fabs(d) > limit)
    throw ReplayError(line, fmt::format("{} {} is outside -{} to {}", what, shownText(w), limit, limit));
  return float(d);
}

void expectCount(const std::vector<std::string>& w, size_t n, int line, const char* usage) {
  // n counts the time and the verb as well, so a drag needs 5.
  if (w.size() != n) throw ReplayError(line, fmt::format("expected \"TIME {}\"", usage));
}

ReplayEvent parseLine(const std::vector<std::string>& w, int line) {
  ReplayEvent e;
  e.line = line;
  if (!parseDouble(w[0], e.time) || e.time < 0)
    throw ReplayError(line, fmt::format("\"{}\" is not a time (seconds, 0 or more)", shownText(w[0])));
  if (e.time > Clock::kMaxRunSeconds)
    throw ReplayError(line, fmt::format("time {} is later than a run may last ({:.0f} s)", shownText(w[0]), Clock::kMaxRunSeconds));
  if (w.size() < 2) throw ReplayError(line, "a time with no event");
  const std::string& verb = w[1];
  if (verb == "call") {
    if (w.size() != 3 && w.size() != 4) throw ReplayError(line, "expected \"TIME call Type.Operation [ARG]\"");
    e.verb = ReplayEvent::Call;
    e.target = w[2];
    auto dot = e.target.find('.');
    // The first dot needs text on both sides: .Jump and Car. are refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == e.target.size())
      throw ReplayError(line, fmt::format("\"{}\" is not Type.Operation", shownText(e.target)));
    if (w.size() == 4) {
      const std::string& a = w[3];
      double d;
      // The order decides the kind: "5" is a String, 5 an Int, 5.5 a Float and Door a Target. A
      // whole number too large for int fails parseInt and becomes a Float.
      if (quoted(a)) e.arg = {ReplayArg::String, 0, 0, unquote(a)};
      else if (parseInt(a, e.arg.i)) e.arg.kind = ReplayArg::Int;
      else if (parseDouble(a, d)) {
        // 1e39 is a fine double but outside float's range, where the cast below would be
        // undefined.
        if (std::fabs(d) > double(FLT_MAX))
          throw ReplayError(line, fmt::format("argument {} is beyond the range of a float", shownText(a)));
        e.arg = {ReplayArg::Float, 0, float(d), ""};
      }
      else e.arg = {ReplayArg::Target, 0, 0, a};
    }
  } else if (verb == "click" || verb == "press" || verb == "release") {
    expectCount(w, 3, line, (verb + " TARGET").c_str());
    e.verb = verb == "click" ? ReplayEvent::Click : verb == "press" ? ReplayEvent::Press : ReplayEvent::Release;
    e.target = unquote(w[2]);
  } else if (verb == "drag") {
    expectCount(w, 5, line, "drag TARGET DX DY");
    e.verb = ReplayEvent::Drag;
    e.target = unquote(w[2]);
    e.v = Vec3(number(w[3], line, "dx", kMaxDragPixels), number(w[4], line, "dy", kMaxDragPixels), 0);
  } else if (verb == "key") {
    expectCount(w, 4, line, "key NAME down|up");
    e.verb = ReplayEvent::KeyE;
    auto k = keyFromName(w[2]);
    if (!k) throw ReplayError(line, fmt::format("unknown key \"{}\"", shownText(w[2])));
    e.key = *k;
    if (w[3] != "down" && w[3] != "up") throw ReplayError(line, fmt::format("\"{}\" is not down or up", shownText(w[3])));
    e.down = w[3] == "down";
  } else if (verb == "tilt") {
    expectCount(w, 5, line, "tilt X Y Z");
    e.verb = ReplayEvent::Tilt;
    e.v = Vec3(number(w[2], line, "x", kMaxTiltG), number(w[3], line, "y", kMaxTiltG), number(w[4], line, "z", kMaxTiltG));
  } else if (verb == "pad") {
    // The inner quotes close and reopen the ones expectCount adds, so the message shows two
    // separately quoted forms.
    expectCount(w, 4, line, "pad BUTTON down|up\" or \"TIME pad AXIS VALUE");
    if (auto b = padButtonFromName(w[2])) {
      e.verb = ReplayEvent::PadButtonE;
      e.button = *b;
      if (w[3] != "down" && w[3] != "up") throw ReplayError(line, fmt::format("\"{}\" is not down or up", shownText(w[3])));
      e.down = w[3] == "down";
    } else if (auto a = padAxisFromName(w[2])) {
      e.verb = ReplayEvent::PadAxisE;
      e.padAxis = *a;
      // data() serves as a C string here because the name comes from a string literal.
      e.v.x = number(w[3], line, padAxisName(*a).data(), 1);
      if ((*a == PadAxis::LeftTrigger || *a == PadAxis::RightTrigger) && e.v.x < 0)
        throw ReplayError(line, fmt::format("{} {} is below 0 (triggers read 0 to 1)", padAxisName(*a), shownText(w[3])));
    } else {
      throw ReplayError(line, fmt::format("unknown controller button or axis \"{}\"", shownText(w[2])));
    }
  } else if (verb == "seed") {
    expectCount(w, 3, line, "seed N");
    e.verb = ReplayEvent::Seed;
    const char* b = w[2].data();
    auto r = std::from_chars(b, b + w[2].size(), e.seed);
    // An unsigned from_chars takes no minus sign, so -1 fails here, as does a number past 64 bits.
    if (r.ec != std::errc() || r.ptr != b + w[2].size())
      throw ReplayError(line, fmt::format("seed \"{}\" is not a whole number from 0 to {}", shownText(w[2]), UINT64_MAX));
  } else {
    throw ReplayError(line, fmt::format("unknown event \"{}\" (call, click, press, release, drag, key, tilt, pad, seed)", shownText(verb)));
  }
  const bool targeted = e.verb == ReplayEvent::Call || e.verb == ReplayEvent::Click || e.verb == ReplayEvent::Press ||
                        e.verb == ReplayEvent::Release || e.verb == ReplayEvent::Drag;
  // A quoted empty word unquotes to nothing and is caught here.
  if (targeted && e.target.empty())
    throw ReplayError(line, "empty target");
  return e;
}

}  // namespace

std::vector<ReplayEvent> parseReplay(const std::string& text) {
  std::vector<ReplayEvent> out;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so errors name the line an editor shows.
    ++n;
    // An editor's byte order mark is not part of the first time.
    if (n == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxReplayLine)
      throw ReplayError(n, fmt::format("line is {} characters long, more than {}", line.size(), kMaxReplayLine));
    auto w = words(line, n);
    if (w.empty()) continue;
    out.push_back(parseLine(w, n));
  }
  // Stable, so events at the same time keep their order in the file.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.time < b.time; });
  return out;
}

std::optional<uint64_t> replaySeed(const std::vector<ReplayEvent>& events) {
  std::optional<uint64_t> seed;
  // The last seed in the list wins; after parseReplay that is the latest in time, or the lower in
  // the file at equal times.
  for (const ReplayEvent& e : events)
    if (e.verb == ReplayEvent::Seed) seed = e.seed;
  return seed;
}

std::vector<ReplayEvent> loadReplay(const std::string& path) {
  std::error_code ec;
  // With ec, a failed lookup does not throw but counts as not a folder, and the path goes on to
  // readInputFile.
  if (std::filesystem::is_directory(path, ec))
    throw ReplayError(0, fmt::format("\"{}\" is a folder, not a replay file", shownText(path, 400)));
  std::string text;
  try {
    text = readInputFile(path, kMaxReplayBytes);
  } catch (const InputFileError& e) {
    throw ReplayError(0, fmt::format("\"{}\" {}", shownText(path, 400), e.what()));
  }
  return parseReplay(text);
}

std::string formatReplayEvent(const ReplayEvent& e) {
  auto target = [](const std::string& t) {
    // Spaces, tabs and # would split or cut the word when words reads the line back, so such names
    // are quoted.
    return t.find_first_of(" \t#") == std::string::npos ? t : "\"" + t + "\"";
  };
  // Four decimals: 1.23456 is written as 1.2346.
  std::string t = fmt::format("{:.4f}", e.time);
  switch (e.verb) {
    case ReplayEvent::Call: {
      std::string a;
      switch (e.arg.kind) {
        case ReplayArg::None: break;
        case ReplayArg::Int: a = " " + std::to_string(e.arg.i); break;
        case ReplayArg::Float: a = fmt::format(" {}", e.arg.f); break;
        // Without the quotes the text 12 would read back as an Int.
        case ReplayArg::String: a = " \"" + e.arg.text + "\""; break;
        case ReplayArg::Target: a = " " + e.arg.text; break;
      }
      return t + " call " + e.target + a;
    }
    case ReplayEvent::Click: return t + " click " + target(e.target);
    case ReplayEvent::Press: return t + " press " + target(e.target);
    case ReplayEvent::Release: return t + " release " + target(e.target);
    case ReplayEvent::Drag: return fmt::format("{} drag {} {} {}", t, target(e.target), e.v.x, e.v.y);
    case ReplayEvent::KeyE: return fmt::format("{} key {} {}", t, keyName(e.key), e.down ? "down" : "up");
    case ReplayEvent::Tilt: return fmt::format("{} tilt {} {} {}", t, e.v.x, e.v.y, e.v.z);
    case ReplayEvent::Seed: return fmt::format("{} seed {}", t, e.seed);
    case ReplayEvent::PadButtonE: return fmt::format("{} pad {} {}", t, padButtonName(e.button), e.down ? "down" : "up");
    case ReplayEvent::PadAxisE: return fmt::format("{} pad {} {}", t, padAxisName(e.padAxis), e.v.x);
  }
  return t;
}

}  // namespace mp
