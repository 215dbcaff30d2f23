/*
 * Converts between keys and their text names. Letters and digits are computed as offsets, so A to
 * Z and Alpha0 to Alpha9 must stay consecutive in the Key enum. F11 and F12 are compared one by
 * one, and the remaining names come from a table that both directions search.
 */
#include "engine/input/key.h"

#include <array>
#include <string>

namespace mp {

namespace {
struct Named {
  Key key;
  std::string_view name;
};
constexpr std::array<Named, 25> kNamed{{
    {Key::Up, "Up"}, {Key::Down, "Down"}, {Key::Left, "Left"}, {Key::Right, "Right"},
    {Key::Space, "Space"}, {Key::Escape, "Escape"}, {Key::Return, "Return"}, {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"}, {Key::LeftShift, "LeftShift"}, {Key::RightShift, "RightShift"},
    {Key::LeftControl, "LeftControl"}, {Key::RightControl, "RightControl"}, {Key::LeftAlt, "LeftAlt"},
    {Key::RightAlt, "RightAlt"}, {Key::F1, "F1"}, {Key::F2, "F2"}, {Key::F3, "F3"}, {Key::F4, "F4"},
    {Key::F5, "F5"}, {Key::F6, "F6"}, {Key::F7, "F7"}, {Key::F8, "F8"}, {Key::F9, "F9"}, {Key::F10, "F10"},
}};
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";
}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    // Case folds for one-letter names only: "w" becomes 'W', index 22 in kLetters, giving Key::A +
    // 22. Longer names must match exactly.
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (auto p = kLetters.find(c); p != std::string_view::npos) return Key(int(Key::A) + int(p));
    if (auto p = kDigits.find(c); p != std::string_view::npos) return Key(int(Key::Alpha0) + int(p));
  }
  if (name == "F11") return Key::F11;
  if (name == "F12") return Key::F12;
  // An alias for reading only; keyName answers "Return" for this key.
  if (name == "Enter") return Key::Return;
  for (auto& n : kNamed)
    if (n.name == name) return n.key;
  return std::nullopt;
}

std::string_view keyName(Key k) {
  int i = int(k);
  if (i >= int(Key::A) && i <= int(Key::Z)) return kLetters.substr(size_t(i - int(Key::A)), 1);
  if (i >= int(Key::Alpha0) && i <= int(Key::Alpha9)) return kDigits.substr(size_t(i - int(Key::Alpha0)), 1);
  if (k == Key::F11) return "F11";
  if (k == Key::F12) return "F12";
  for (auto& n : kNamed)
    if (n.key == k) return n.name;
  // Key::None ends here. keyFromName does not accept "None", so this result cannot be read back.
  return "None";
}

}  // namespace mp
