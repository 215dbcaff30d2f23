#pragma once
// Drawing helpers shared by the graphics (internal to engine/ui).

#include <memory>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

namespace mp::detail {

/// A quad given by screen corners (counter-clockwise from the local bottom-left)
/// and its texture rectangle, clipped to the paint's mask when it is axis-aligned.
void paintQuad(UiPaint& paint, const std::shared_ptr<Texture>& tex, const Vec2 corners[4], Vec4 uv, Color color);

}  // namespace mp::detail
