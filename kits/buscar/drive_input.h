#pragma once
// The bus's drive input is the drive kit's; the on-screen controls add theirs
// through TouchInput.

#include "kits/drive/drive_input.h"

namespace mp::buscar {

using drive::DriveInput;

/// The on-screen controls' share of the input, written by MobileControls each
/// frame and cleared when they go away.
struct TouchInput {
  static inline DriveInput current;
  static void clear() { current = DriveInput{}; }
};

}  // namespace mp::buscar
