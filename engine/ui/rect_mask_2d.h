#pragma once
// Clips the graphics below it to its rectangle (drawing and pointer hits), as a
// scroll view's viewport needs. Clipping is by the rectangle's screen bounds.

#include "engine/core/component.h"

namespace mp {

class RectMask2D : public Component {};

}  // namespace mp
