#pragma once
// The game controller by the names the system and replays use: its buttons
// (A, B, X, Y, Back, Start, LeftStick, RightStick, LeftShoulder,
// RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight) and its axes (LeftX,
// LeftY, RightX, RightY: -1..1 with down and right +, as the device reports;
// LeftTrigger, RightTrigger: 0..1), and the PadMap that says what each
// button and stick means to the game.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/input/key.h"

namespace mp {

enum class PadButton : uint8_t {
  A, B, X, Y, Back, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight,
  Count
};
constexpr int kPadButtonCount = int(PadButton::Count);

enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
constexpr int kPadAxisCount = int(PadAxis::Count);

/// Where a driving axis comes from: a stick (its X for "Horizontal", its Y
/// for "Vertical") or, for "Vertical" only, the right trigger less the left.
enum class PadStick : uint8_t { Left, Right, Triggers, Count };

std::optional<PadButton> padButtonFromName(std::string_view name);
std::string_view padButtonName(PadButton b);
std::optional<PadAxis> padAxisFromName(std::string_view name);
std::string_view padAxisName(PadAxis a);

/// What the controller means to the game. A button reads as a key (what the
/// games' code tests; Key::None: nothing), so a button and a key for the same
/// action are one to the game; the sticks feed "Horizontal" and "Vertical".
struct PadMap {
  using Buttons = std::array<Key, kPadButtonCount>;
  Buttons buttons = defaultButtons();
  PadStick steer = PadStick::Left;  ///< "Horizontal": this stick's X (Triggers reads as Left)
  PadStick drive = PadStick::Left;  ///< "Vertical": this stick's Y, up +, or the triggers
  bool invertSteer = false, invertDrive = false;

  /// A brake, B horn, X R, Y camera, Start pause, the pad's arrows the arrow keys.
  static Buttons defaultButtons();
  /// Every button reads as nothing: while a button is being chosen.
  static PadMap silent();
  friend bool operator==(const PadMap&, const PadMap&) = default;
};

}  // namespace mp
