#include "engine/core/text.h"

#include <unordered_set>
#include <vector>

namespace mp {

namespace {

/// Length of the valid UTF-8 sequence at `s[i]`, or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
  return n;
}

std::string pointerToken(const std::string& k) {
  std::string out;
  for (char c : k) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

}  // namespace

std::string shownText(std::string_view text, std::size_t max) {
  std::string out;
  std::size_t i = 0;
  for (; i < text.size() && out.size() < max;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
      ++i;
    } else if (std::size_t n = c >= 0x80 ? utf8Length(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
      ++i;
    }
  }
  if (i < text.size()) out += "...";
  return out;
}

nlohmann::json parseJsonText(std::string_view text) {
  using Json = nlohmann::json;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Where the parser is: one frame per open object or list, for duplicate
  // keys and for the pointer of the value that breaks a rule.
  struct Frame {
    bool list = false;
    long index = -1;
    std::string key;
    std::unordered_set<std::string> keys;
  };
  std::vector<Frame> stack;
  std::string problem, where;
  auto pointer = [&] {
    std::string p;
    for (auto& f : stack) p += "/" + (f.list ? std::to_string(f.index) : pointerToken(f.key));
    return p;
  };
  auto element = [&] {
    if (!stack.empty() && stack.back().list) ++stack.back().index;
  };
  Json::parser_callback_t cb = [&](int, Json::parse_event_t event, Json& parsed) -> bool {
    if (!problem.empty()) return false;
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        element();
        if (int(stack.size()) >= kMaxJsonDepth) {
          where = pointer();
          problem = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
          return false;
        }
        stack.push_back({event == Json::parse_event_t::array_start, -1, "", {}});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case Json::parse_event_t::key: {
        auto& f = stack.back();
        f.key = parsed.get<std::string>();
        if (!f.keys.insert(f.key).second) {
          where = pointer();
          problem = "duplicate key \"" + shownText(f.key) + "\"";
          return false;
        }
        break;
      }
      case Json::parse_event_t::value:
        element();
        break;
    }
    return true;
  };
  Json j;
  try {
    j = Json::parse(text.begin(), text.end(), cb);
  } catch (Json::parse_error& e) {
    std::size_t byte = e.byte == 0 ? 0 : e.byte - 1;
    int line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        line = line + 1;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    throw JsonTextError(line, col, "", shownText(what, 200));
  } catch (Json::out_of_range& e) {
    // A number beyond a double: the library names it, without a place.
    std::string what = e.what();
    if (auto p = what.find("number overflow"); p != std::string::npos) what = what.substr(p);
    if (!stack.empty() && stack.back().list) ++stack.back().index;
    throw JsonTextError(0, 0, pointer(), shownText(what, 200) + " (beyond the range of a number)");
  }
  if (!problem.empty()) throw JsonTextError(0, 0, where, problem);
  return j;
}

}  // namespace mp
