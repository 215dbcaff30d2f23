#pragma once
// Text from outside (content, replays, the command line) as it may appear in a
// message, and JSON read with the rules content relies on.

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mp {

/// Longest piece of outside text quoted in a message, in bytes.
inline constexpr std::size_t kMaxShownText = 80;

/// `text` with control bytes and invalid UTF-8 escaped (\xNN) and cut to `max`
/// bytes with "...", so a message never carries raw bytes to a terminal.
[[nodiscard]] std::string shownText(std::string_view text, std::size_t max = kMaxShownText);

/// A JSON text that does not parse, or breaks a rule of content files.
struct JsonTextError : std::runtime_error {
  int line = 0, column = 0;  ///< 0 when the place is a pointer instead
  std::string pointer;       ///< JSON pointer of the offending value, when known
  JsonTextError(int l, int c, std::string p, const std::string& what)
      : std::runtime_error(what), line(l), column(c), pointer(std::move(p)) {}
};

/// Deepest nesting of objects and lists a content file may have.
inline constexpr int kMaxJsonDepth = 256;

/// Parses JSON with the rules of content files: no duplicate keys in an object,
/// no number beyond the range of a double, nesting at most kMaxJsonDepth deep,
/// an optional UTF-8 byte order mark. Throws JsonTextError.
[[nodiscard]] nlohmann::json parseJsonText(std::string_view text);

/// Reads an asset file's JSON with the same rules; AssetError naming `path`.
[[nodiscard]] nlohmann::json parseAssetJson(const std::string& path, std::istream& in);

}  // namespace mp
