#pragma once
// The drive kit works in SI units; these turn the speeds that content and the
// HUDs keep in road units into metres per second and back.

namespace mp::drive {

/// Kilometres per hour in one metre per second.
inline constexpr float kKmhPerMs = 3.6f;
/// Miles per hour in one metre per second.
inline constexpr float kMphPerMs = 2.2369363f;

}  // namespace mp::drive
