#pragma once
// Keys by the names the system and replays use (Up, Down, Left, Right, Space,
// Escape, A-Z, 0-9, ...).

#include <cstdint>
#include <optional>
#include <string_view>

namespace mp {

enum class Key : uint8_t {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Up, Down, Left, Right, Space, Escape, Return, Backspace, Tab,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

constexpr int kKeyCount = int(Key::Count);

/// The key called `name` ("Up", "A", "7", "Space"), or nothing.
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key k);

}  // namespace mp
