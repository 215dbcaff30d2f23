/*
 * Gives image effects their GL helpers: one attribute-free triangle, program linking and an
 * off-screen target.
 */
#include "engine/render/image_effect.h"

#include "engine/render/gl.h"

#include "engine/render/gpu_tag.h"
#include "engine/render/render_device.h"
#include "engine/render/shaders.h"

namespace mp {

void ImageEffect::drawFullscreenTriangle() { glDrawArrays(GL_TRIANGLES, 0, 3); }

uint64_t ImageEffect::contextSerial() { return detail::currentContextSerial(); }

unsigned ImageEffect::buildProgram(const char* fragment, const char* name) {
  detail::Program p;
  // A failed build returns 0; otherwise take() hands the program name to the caller.
  if (!p.build(detail::kFullscreenVs, fragment, name)) return 0;
  return p.take();
}

bool EffectTarget::make(int w, int h) {
  detail::Target t;
  if (!t.make(w, h, 1, false)) {
    t.release();
    return false;
  }
  // The old target goes only once the new one is complete, so a failed make leaves names and size
  // as they were.
  release();
  framebuffer = t.fbo;
  texture = t.color;
  width = w;
  height = h;
  return true;
}

void EffectTarget::release() {
  if (framebuffer && detail::currentContextSerial()) glDeleteFramebuffers(1, &framebuffer);
  if (texture && detail::currentContextSerial()) glDeleteTextures(1, &texture);
  // Zeroed even when no context was current to delete them in, so a second release does nothing.
  framebuffer = texture = 0;
  width = height = 0;
}

}  // namespace mp
