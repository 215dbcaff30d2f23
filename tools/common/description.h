#pragma once
// Checks the content tools share for the descriptions they expand, by the
// rules the content loader applies to what they write: a name that becomes
// part of a file name is a plain name, a number lies in its range, a count is
// a whole number, and every file written stays under the output folder.
// Errors name the field by its JSON pointer; the tools add the file.

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace tools {

/// Longest name a description may give (object, scene, file), in bytes.
inline constexpr size_t kMaxNameBytes = 64;

/// Outside text as a message shows it: JSON-quoted, so control characters are
/// escaped, and cut to 80 bytes.
inline std::string shown(const std::string& s) {
  std::string cut = s.size() > 80 ? s.substr(0, 80) : s;
  std::string q = nlohmann::json(cut).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return s.size() > 80 ? q.substr(0, q.size() - 1) + "...\"" : q;
}

/// j[key] as text of 1 to kMaxNameBytes bytes without control characters.
inline std::string name(const nlohmann::json& j, const char* key, const std::string& where) {
  const std::string at = where + "/" + key;
  if (!j.is_object() || !j.contains(key) || !j[key].is_string()) throw std::runtime_error(at + ": expected a name (text)");
  const std::string s = j[key].get<std::string>();
  if (s.empty() || s.size() > kMaxNameBytes)
    throw std::runtime_error(at + ": " + shown(s) + " must be 1 to " + std::to_string(kMaxNameBytes) + " bytes long");
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) throw std::runtime_error(at + ": " + shown(s) + " has a control character");
  return s;
}

/// j[key] as a name that is also part of a file name: as name(), and no
/// folder separators, no "..", no leading '.', so the file it names stays in its folder.
inline std::string fileName(const nlohmann::json& j, const char* key, const std::string& where) {
  std::string s = name(j, key, where);
  if (s.find_first_of("/\\:") != std::string::npos || s.find("..") != std::string::npos || s.front() == '.')
    throw std::runtime_error(where + "/" + key + ": " + shown(s) +
                             " becomes a file name: no \"/\", \"\\\", \":\", \"..\" or leading \".\"");
  return s;
}

/// A number as a message shows it: whole numbers without a fraction.
inline std::string numberText(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) return std::to_string((long long)d);
  return nlohmann::json(d).dump();
}

/// A finite number in lo..hi; `at` names it.
inline double number(const nlohmann::json& v, double lo, double hi, const std::string& at) {
  if (!v.is_number()) throw std::runtime_error(at + ": expected a number");
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < lo || d > hi)
    throw std::runtime_error(at + ": " + numberText(d) + " is outside " + numberText(lo) + " to " + numberText(hi));
  return d;
}

/// j[key], or `fallback` when it is absent, as a finite number in lo..hi.
inline double number(const nlohmann::json& j, const char* key, double fallback, double lo, double hi, const std::string& where) {
  if (!j.contains(key)) return fallback;
  return number(j[key], lo, hi, where + "/" + key);
}

/// A whole number in lo..hi; `at` names it.
inline int count(const nlohmann::json& v, int lo, int hi, const std::string& at) {
  const double d = number(v, lo, hi, at);
  if (d != std::floor(d)) throw std::runtime_error(at + ": " + v.dump() + " is not a whole number");
  return int(d);
}

/// j[key], or `fallback` when it is absent, as a whole number in lo..hi.
inline int count(const nlohmann::json& j, const char* key, int fallback, int lo, int hi, const std::string& where) {
  if (!j.contains(key)) return fallback;
  return count(j[key], lo, hi, where + "/" + key);
}

/// j[key] as a list of lo to hi entries.
inline const nlohmann::json& list(const nlohmann::json& j, const char* key, size_t lo, size_t hi, const std::string& where) {
  const std::string at = where + "/" + key;
  if (!j.contains(key) || !j[key].is_array()) throw std::runtime_error(at + ": expected a list");
  const auto& l = j[key];
  if (l.size() < lo || l.size() > hi)
    throw std::runtime_error(at + ": " + std::to_string(l.size()) + " entries; " + std::to_string(lo) + " to " + std::to_string(hi) +
                             " are allowed");
  return l;
}

/// Whether a path a tool writes, relative to its output folder, stays in it.
inline bool staysUnder(const std::string& rel) {
  const std::filesystem::path p = std::filesystem::path(rel).lexically_normal();
  return !rel.empty() && p.is_relative() && !p.empty() && *p.begin() != "..";
}

}  // namespace tools
