#include "engine/core/text.h"

#include <iterator>
#include <unordered_set>

#include "engine/core/assets.h"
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

namespace {

// The library's own document builder, with the content rules checked as it
// goes. A duplicate key is noted and parsing goes on, so a later syntax error
// is still the one reported; nesting too deep stops it. (The library's callback parser would do the same
// checks, but scans the enclosing list after every object: quadratic in the
// length of a list of objects.)
class RuleCheckingBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
 public:
  using Json = nlohmann::json;
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;
  explicit RuleCheckingBuilder(Json& root) : Base(root, true) {}

  bool start_object(std::size_t n) { return open(false) && Base::start_object(n); }
  bool start_array(std::size_t n) { return open(true) && Base::start_array(n); }
  bool end_object() { return close() && Base::end_object(); }
  bool end_array() { return close() && Base::end_array(); }
  bool key(Json::string_t& k) {
    if (problem.empty() && !stack.empty()) {
      auto& f = stack.back();
      f.key = k;
      if (!f.keys.insert(f.key).second) {
        where = pointer();
        problem = "duplicate key \"" + shownText(f.key) + "\"";
      }
    }
    return Base::key(k);
  }
  bool null() { return element(), Base::null(); }
  bool boolean(bool v) { return element(), Base::boolean(v); }
  bool number_integer(Json::number_integer_t v) { return element(), Base::number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return element(), Base::number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return element(), Base::number_float(v, s); }
  bool string(Json::string_t& v) { return element(), Base::string(v); }
  bool binary(Json::binary_t& v) { return element(), Base::binary(v); }

  /// Where the parser is: one frame per open object or list, for duplicate
  /// keys and for the pointer of the value that breaks a rule.
  struct Frame {
    bool list = false;
    long index = -1;
    std::string key;
    std::unordered_set<std::string> keys;
  };
  std::vector<Frame> stack;
  std::string problem, where;

  std::string pointer() const {
    std::string p;
    for (auto& f : stack) p += "/" + (f.list ? std::to_string(f.index) : pointerToken(f.key));
    return p;
  }
  void element() {
    if (!stack.empty() && stack.back().list) ++stack.back().index;
  }

 private:
  bool open(bool list) {
    element();
    if (int(stack.size()) >= kMaxJsonDepth) {
      // Stop here: what lies deeper is never built.
      if (problem.empty()) {
        where = pointer();
        problem = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
      }
      return false;
    }
    stack.push_back({list, -1, "", {}});
    return true;
  }
  bool close() {
    if (!stack.empty()) stack.pop_back();
    return true;
  }
};

}  // namespace

nlohmann::json parseJsonText(std::string_view text) {
  using Json = nlohmann::json;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Json j;
  RuleCheckingBuilder builder(j);
  auto& stack = builder.stack;
  auto pointer = [&] { return builder.pointer(); };
  try {
    Json::sax_parse(text.begin(), text.end(), &builder);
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
  if (!builder.problem.empty()) throw JsonTextError(0, 0, builder.where, builder.problem);
  return j;
}

nlohmann::json parseAssetJson(const std::string& path, std::istream& in) {
  std::string text((std::istreambuf_iterator<char>(in)), {});
  try {
    return parseJsonText(text);
  } catch (JsonTextError& e) {
    if (e.line > 0)
      throw AssetError(path, "", "line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.what());
    throw AssetError(path, e.pointer, e.what());
  }
}

}  // namespace mp
