/*
 * Turns the command line into an Options value, or into an exit code and a message. CLI11 fills
 * the flags and plain strings straight into the result, while seed, seconds, window size and
 * screenshots arrive as text and go through the strict conversions here, so an error can name the
 * option and quote the text. Those conversions run only once CLI11 has accepted the whole line,
 * and the first failure returns at once with exit code 2. The options are meant for use only when
 * the exit code is still -1.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "engine/core/text.h"
#include "engine/core/time.h"
#include "engine/render/screen.h"

namespace mp::app {

namespace {
// Splits at the first colon, so the path may hold more of them: "5:a:b.png" gives 5 and "a:b.png".
// An empty half is refused, and `out` is written only on success.
bool parseScreenshot(const std::string& s, Screenshot& out) {
  auto colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == s.size()) return false;
  double t = 0;
  auto r = std::from_chars(s.data(), s.data() + colon, t);
  // from_chars stops at the first character it cannot use, so the pointer test refuses "5s:a.png".
  // It does read "nan", which would slip through both range comparisons; isfinite catches it.
  if (r.ec != std::errc() || r.ptr != s.data() + colon || !std::isfinite(t) || t < 0 || t > Clock::kMaxRunSeconds) return false;
  out = {t, s.substr(colon + 1)};
  return true;
}
/// A finite number of seconds above 0; the message otherwise.
std::optional<std::string> parseSeconds(const std::string& text, double& out) {
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  const bool whole = r.ptr == text.data() + text.size();
  // NaN is picked out first: it would otherwise reach the !(v > 0) test and be reported as not
  // above 0.
  if (r.ec == std::errc() && whole && std::isnan(v)) return "--seconds: \"" + shownText(text) + "\" is not a number of seconds";
  if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && whole && std::isinf(v)))
    return "--seconds: \"" + shownText(text) + "\" is too large; give a number of seconds";
  // Leftover characters are an error, so "10s" is refused instead of being read as 10.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size())
    return "--seconds: \"" + shownText(text) + "\" is not a number of seconds";
  if (!(v > 0)) return "--seconds: \"" + shownText(text) + "\" must be above 0";
  if (v > Clock::kMaxRunSeconds)
    return "--seconds: \"" + shownText(text) + "\" is longer than a run may be (" + fmt::format("{:.0f}", Clock::kMaxRunSeconds) + " s)";
  out = v;
  return std::nullopt;
}

bool iequals(std::string_view a, std::string_view b) {
  // Equal sizes are checked first because this std::equal takes no end for b. The casts matter for
  // bytes above 127: std::tolower is undefined for negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

/// "WxH" with each side in 1..16384 pixels; the message otherwise.
std::optional<std::string> parseWindow(const std::string& text, std::pair<int, int>& out) {
  const std::string bad = "--window: \"" + shownText(text) + "\" is not WxH, a width and a height in pixels (1280x720)";
  // The first x splits the text. A second one stays in the height part and fails the full-length
  // check, so "1x2x3" is refused.
  auto x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return bad;
  int w = 0, h = 0;
  auto rw = std::from_chars(text.data(), text.data() + x, w);
  auto rh = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  if (rw.ec != std::errc() || rw.ptr != text.data() + x || rh.ec != std::errc() || rh.ptr != text.data() + text.size())
    return bad;
  if (w < 1 || h < 1 || w > Screen::kMaxSize || h > Screen::kMaxSize)
    return "--window: " + std::to_string(w) + "x" + std::to_string(h) + ": each side must lie in 1.." + std::to_string(Screen::kMaxSize);
  out = {w, h};
  return std::nullopt;
}

}  // namespace

ParseResult parseOptions(int argc, char** argv) {
  ParseResult res;
  // CLI11 keeps references to these fields and to the locals below and writes through them during
  // parse, so they must all outlive that call.
  Options& o = res.options;
  CLI::App cli{"motorpool: a bus game and a truck game"};
  cli.add_flag("--headless", o.headless, "no window and no audio device; frames of 1/60 s as fast as possible");
  cli.add_option("--scene", o.scene, "first scene");
  cli.add_option("--prefs", o.prefsPath, "preference store file");
  cli.add_option("--replay", o.replayPath, "timed input file");
  std::string seconds;
  cli.add_option("--seconds", seconds, "stop after S seconds of frame clock (headless default 600)");
  cli.add_option("--until", o.until, "stop with exit 0 when a log line equal to TEXT is written; exit 3 if time runs out");
  std::vector<std::string> shots;
  cli.add_option("--screenshot", shots, "write a PNG of the frame at T seconds: T:PATH (repeatable)");
  cli.add_option("--ads", o.ads, "ad services: ready, never, skip, flaky")
      ->check(CLI::IsMember({"ready", "never", "skip", "flaky"}));
  cli.add_flag("--demo", o.demo, "an automated driver plays the levels");
  cli.add_option("--record", o.recordPath, "write live input as a replay");
  // An optional keeps "no seed given" apart from --seed 0.
  std::optional<std::string> seed;
  cli.add_option("--seed", seed,
                 "seed of the random source (default: the replay's seed line, else 1 in headless and replay runs; the "
                 "clock in windowed play)");
  cli.add_flag("--developer", o.developer, "developer aids: scene-view aids, and the truck menu's H (clear the store) and E (+14000 coins) keys");
  cli.add_flag("--check", o.check, "validate all content and exit");
  std::string window;
  cli.add_option("--window", window, "open the window (or the headless screen) at WxH pixels, e.g. 720x1280");
  cli.add_option("--content", o.contentDir, "content folder (default: the one the game was built with)");
  cli.add_option("--audio-out", o.audioOutPath, "write the mixed sound to this WAV file instead of a speaker");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so it must be caught first; in the other order --help
    // would end with exit code 2.
    res.exitCode = 0;
    res.message = cli.help();
    return res;
  } catch (const CLI::ParseError& e) {
    res.exitCode = 2;
    res.message = e.what();
    return res;
  }
  // An option given with nothing after it must not quietly mean its default.
  for (auto [name, value] : {std::pair{"--scene", &o.scene}, {"--prefs", &o.prefsPath}, {"--replay", &o.replayPath},
                             {"--record", &o.recordPath}, {"--content", &o.contentDir},
                             {"--audio-out", &o.audioOutPath}}) {
    // An absent option and an empty value both leave an empty string; only the count tells them
    // apart.
    if (cli.count(name) && value->empty()) {
      res.exitCode = 2;
      res.message = std::string(name) + ": the value is empty";
      return res;
    }
  }
  if (seed) {
    uint64_t v = 0;
    // For an unsigned type from_chars accepts no minus sign, so "-1" is an error and does not wrap
    // round to the largest seed.
    auto r = std::from_chars(seed->data(), seed->data() + seed->size(), v);
    if (r.ec != std::errc() || r.ptr != seed->data() + seed->size()) {
      res.exitCode = 2;
      res.message = "--seed: \"" + shownText(*seed) + "\" is not a whole number from 0 to 18446744073709551615";
      return res;
    }
    o.seed = v;
  }
  // Asking the count, not whether the text is empty, lets an empty value reach parseSeconds and be
  // refused there.
  if (cli.count("--seconds")) {
    double v = 0;
    if (auto bad = parseSeconds(seconds, v)) {
      res.exitCode = 2;
      res.message = *bad;
      return res;
    }
    o.seconds = v;
  }
  if (cli.count("--window")) {
    std::pair<int, int> size;
    if (auto bad = parseWindow(window, size)) {
      res.exitCode = 2;
      res.message = *bad;
      return res;
    }
    o.window = size;
  }
  for (auto& s : shots) {
    Screenshot sh;
    if (!parseScreenshot(s, sh)) {
      res.exitCode = 2;
      res.message = "--screenshot: \"" + shownText(s) + "\" is not T:PATH (T seconds, 0 to " + fmt::format("{:.0f}", Clock::kMaxRunSeconds) + ")";
      return res;
    }
    // The file is a PNG whatever its name says: a name that says otherwise is refused.
    if (auto ext = std::filesystem::path(sh.path).extension().string(); !ext.empty() && !iequals(ext, ".png")) {
      // "shot.jpg" ends here, while "shot.PNG" and a name without an extension pass.
      res.exitCode = 2;
      res.message = "--screenshot: \"" + shownText(s) + "\": screenshots are PNG files; give a path ending in .png";
      return res;
    }
    o.screenshots.push_back(sh);
  }
  return res;
}

}  // namespace mp::app
