/*
 * Maps controller buttons and axes to their text names and back through two tables indexed by the
 * enums, and builds the two stock pad maps: the default one and the silent one.
 */
#include "engine/input/pad.h"

namespace mp {

namespace {
// Indexed by PadButton, so the order here must follow the enum.
constexpr std::array<std::string_view, kPadButtonCount> kButtonNames = {
    "A",           "B",      "X",      "Y",        "Back",     "Start",    "LeftStick", "RightStick",
    "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
constexpr std::array<std::string_view, kPadAxisCount> kAxisNames = {"LeftX",  "LeftY",       "RightX",
                                                                    "RightY", "LeftTrigger", "RightTrigger"};

template <typename E, size_t N>
std::optional<E> fromName(const std::array<std::string_view, N>& names, std::string_view name) {
  // The index of the match becomes the enum value; matching is exact, so "a" finds no button.
  for (size_t i = 0; i < N; ++i)
    if (names[i] == name) return E(i);
  return std::nullopt;
}
}  // namespace

std::optional<PadButton> padButtonFromName(std::string_view name) { return fromName<PadButton>(kButtonNames, name); }
std::string_view padButtonName(PadButton b) { return size_t(b) < kButtonNames.size() ? kButtonNames[size_t(b)] : "None"; }
std::optional<PadAxis> padAxisFromName(std::string_view name) { return fromName<PadAxis>(kAxisNames, name); }
std::string_view padAxisName(PadAxis a) { return size_t(a) < kAxisNames.size() ? kAxisNames[size_t(a)] : "None"; }

PadMap::Buttons PadMap::defaultButtons() {
  Buttons b{};
  // Back, the stick presses and the shoulders keep this None.
  b.fill(Key::None);
  b[size_t(PadButton::A)] = Key::Space;
  b[size_t(PadButton::B)] = Key::H;
  b[size_t(PadButton::X)] = Key::R;
  b[size_t(PadButton::Y)] = Key::C;
  b[size_t(PadButton::Start)] = Key::Escape;
  b[size_t(PadButton::DpadUp)] = Key::Up;
  b[size_t(PadButton::DpadDown)] = Key::Down;
  b[size_t(PadButton::DpadLeft)] = Key::Left;
  b[size_t(PadButton::DpadRight)] = Key::Right;
  return b;
}

PadMap PadMap::silent() {
  PadMap m;
  // Only the buttons go quiet: steer and drive keep their defaults, so the sticks still feed the
  // axes.
  m.buttons.fill(Key::None);
  return m;
}

}  // namespace mp
