/*
 * Fills a text's numbered placeholders with numbers. One pass over the pattern copies plain
 * characters, turns doubled braces into single ones and cuts each placeholder into index and
 * format. parseFormat turns the format into digit counts, which formatNumber applies to the value.
 * A placeholder that fails to parse goes into the output unchanged.
 */
#include "game/shared/play/format_pattern.h"

#include <cmath>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace game {

namespace {

struct NumberFormat {
  int wholeDigits = 1;
  int decimals = 0;
  bool plain = true;  ///< no format: shortest text of the value
};

// '#' is accepted but asks for no whole digit, while after the '.' it counts like '0': "#0.0#"
// gives one whole digit and two decimals.
std::optional<NumberFormat> parseFormat(std::string_view s) {
  NumberFormat format;
  if (s.empty()) return format;
  format.plain = false;
  size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  for (char c : whole)
    if (c != '0' && c != '#') return std::nullopt;
  for (char c : frac)
    if (c != '0' && c != '#') return std::nullopt;
  format.wholeDigits = 0;
  for (char c : whole) format.wholeDigits += c == '0';
  format.decimals = int(frac.size());
  return format;
}

std::string formatNumber(double v, const NumberFormat& format) {
  if (format.plain) return fmt::format("{}", v);
  // With one decimal, 2.25 becomes 22.5, rounds to 23 and gives 2.3; fmt alone would round that
  // tie to 2.2.
  double scale = std::pow(10.0, format.decimals);
  double r = std::round(v * scale) / scale;  // std::round: half away from zero
  if (r == 0) r = 0;                         // no "-0"
  // The sign is left off until the end so that padding counts digits only: -5 under "00" gives
  // "-05".
  std::string text = fmt::format("{:.{}f}", std::abs(r), format.decimals);
  size_t intLen = text.find('.');
  if (intLen == std::string::npos) intLen = text.size();
  // Without a whole '0' the lone zero goes: 0.5 under ".0" gives ".5".
  if (intLen == 1 && text[0] == '0' && format.wholeDigits == 0) text.erase(0, 1);
  else if (int(intLen) < format.wholeDigits) text.insert(0, size_t(format.wholeDigits) - intLen, '0');
  return r < 0 ? "-" + text : text;
}

}  // namespace

std::string formatPattern(std::string_view pattern, std::initializer_list<double> args) {
  std::vector<double> values(args);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // Tested before placeholders, so "{{0}}" gives "{0}".
    if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c != '{') {
      out += c;
      continue;
    }
    size_t close = pattern.find('}', i);
    if (close == std::string_view::npos) {
      out += pattern.substr(i);
      break;
    }
    std::string_view inner = pattern.substr(i + 1, close - i - 1);
    std::string_view indexText = inner.substr(0, inner.find(':'));
    std::string_view formatText = inner.size() > indexText.size() ? inner.substr(indexText.size() + 1) : "";
    size_t index = 0;
    bool ok = !indexText.empty();
    for (char d : indexText) {
      if (d < '0' || d > '9') ok = false;
      else index = index * 10 + size_t(d - '0');
    }
    auto format = parseFormat(formatText);
    if (ok && format && index < values.size()) out += formatNumber(values[index], *format);
    else out += pattern.substr(i, close - i + 1);
    i = close;
  }
  return out;
}

}  // namespace game
