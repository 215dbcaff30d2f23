#pragma once
// An image effect: a behaviour on a camera's object that post-processes what
// the camera drew (bloom). Effects run in component order while live; each
// reads `source` and writes `destination`, both `width` x `height` RGBA8.

#include <cstdint>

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
  /// Serial of the current GL context (0 when none): names an effect made under
  /// another serial are gone and must be made again.
  static uint64_t contextSerial();
  /// Links `fragment` (GLSL 330, input `vec2 vNdc` in -1..1) with the engine's
  /// full-screen vertex shader; 0 when it fails (the reason is logged).
  static unsigned buildProgram(const char* fragment, const char* name);
};

/// An RGBA8 image with linear filtering and clamped edges, for an effect's
/// intermediate steps. Belongs to the context current when it was made.
struct EffectTarget {
  unsigned framebuffer = 0, texture = 0;
  int width = 0, height = 0;
  [[nodiscard]] bool make(int w, int h);
  void release();
};

}  // namespace mp
