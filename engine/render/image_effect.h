#pragma once
// An image effect: a behaviour on a camera's object that post-processes what
// the camera drew (bloom). Effects run in component order while live; each
// reads `source` and writes `destination`, both `width` x `height` RGBA8.

#include "engine/core/behaviour.h"

namespace mp {

struct ImageEffectContext {
  unsigned sourceTexture = 0;           ///< GL texture holding the camera's image
  unsigned destinationFramebuffer = 0;  ///< GL framebuffer to write (already sized)
  int width = 0, height = 0;            ///< pixels
};

class ImageEffect : public Behaviour {
 public:
  /// Draws `source` into `destination`. The GL state on entry: no depth test, no
  /// blending, viewport set; leave it so.
  virtual void renderImage(const ImageEffectContext& ctx) = 0;
  /// Draws one triangle covering the viewport (positions from gl_VertexID:
  /// (-1,-1), (3,-1), (-1,3)) with the program the effect has bound.
  static void drawFullscreenTriangle();
};

}  // namespace mp
