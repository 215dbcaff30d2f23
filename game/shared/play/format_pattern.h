#pragma once
// Numbered format patterns, as the game writes its texts: "{0:00}:{1:00}",
// "{0:0.0} ms ({1:0.} fps)", "{0}". Each "{i}" or "{i:format}" is replaced by
// argument i; a format of '0's before an optional '.' and '0's after it gives
// the least number of whole digits (zero-padded) and the exact number of
// decimals. Rounding is half away from zero. "{{" and "}}" are literal braces.
// A placeholder whose index has no argument, or a format it cannot read, is
// copied as it stands, so a bad pattern shows up in the text instead of crashing.

#include <initializer_list>
#include <string>
#include <string_view>

namespace game {

[[nodiscard]] std::string formatPattern(std::string_view pattern, std::initializer_list<double> args);

}  // namespace game
