#include "kits/effects/bloom.h"

#include "engine/render/gl.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace mp {

namespace {

// Averages a 4 x 4 block of the source (four bilinear taps), then keeps what
// lies above the threshold: brightness b blooms by max(b - t, knee curve) / b,
// rescaled by 1 / (1 - t).
const char* kBrightFs = R"(#version 330 core
in vec2 vNdc; uniform sampler2D uSrc; uniform vec2 uTexel; uniform float uThreshold; uniform float uKnee; out vec4 frag;
void main() {
  vec2 uv = vNdc * 0.5 + 0.5;
  vec3 c = 0.25 * (texture(uSrc, uv + uTexel * vec2(-1.0, -1.0)).rgb + texture(uSrc, uv + uTexel * vec2(1.0, -1.0)).rgb +
                   texture(uSrc, uv + uTexel * vec2(-1.0, 1.0)).rgb + texture(uSrc, uv + uTexel * vec2(1.0, 1.0)).rgb);
  float b = max(c.r, max(c.g, c.b));
  float k = max(uThreshold * uKnee, 1e-4);
  float soft = clamp(b - uThreshold + k, 0.0, 2.0 * k);
  soft = soft * soft / (4.0 * k);
  // The frame is 8-bit: scale what is above the threshold back to 0..1, so the
  // brightest parts bloom fully instead of by their small excess.
  float w = max(soft, b - uThreshold) / max(b, 1e-4) / max(1.0 - uThreshold, 0.05);
  frag = vec4(c * w, 1.0);
})";

// Nine-tap Gaussian along one axis from five bilinear taps.
const char* kBlurFs = R"(#version 330 core
in vec2 vNdc; uniform sampler2D uSrc; uniform vec2 uStep; out vec4 frag;
void main() {
  vec2 uv = vNdc * 0.5 + 0.5;
  vec3 c = texture(uSrc, uv).rgb * 0.2270270270;
  c += (texture(uSrc, uv + uStep * 1.3846153846).rgb + texture(uSrc, uv - uStep * 1.3846153846).rgb) * 0.3162162162;
  c += (texture(uSrc, uv + uStep * 3.2307692308).rgb + texture(uSrc, uv - uStep * 3.2307692308).rgb) * 0.0702702703;
  frag = vec4(c, 1.0);
})";

const char* kCombineFs = R"(#version 330 core
in vec2 vNdc; uniform sampler2D uSrc; uniform sampler2D uBloom; uniform float uIntensity; out vec4 frag;
void main() {
  vec2 uv = vNdc * 0.5 + 0.5;
  vec3 c = texture(uSrc, uv).rgb + texture(uBloom, uv).rgb * uIntensity;
  frag = vec4(min(c, vec3(1.0)), 1.0);
})";

}  // namespace

void Bloom::releaseGl() {
  if (context_ && context_ == contextSerial()) {
    for (unsigned p : {bright_, blur_, combine_})
      if (p) glDeleteProgram(p);
    a_.release();
    b_.release();
  }
  // Under another context the names are gone with it: forget them.
  bright_ = blur_ = combine_ = 0;
  a_ = {};
  b_ = {};
  context_ = 0;
}

bool Bloom::prepare(int w, int h) {
  if (context_ != contextSerial()) {
    releaseGl();
    failed_ = false;
    context_ = contextSerial();
  }
  if (failed_) return false;
  if (!bright_) {
    bright_ = buildProgram(kBrightFs, "bloom bright-pass");
    blur_ = buildProgram(kBlurFs, "bloom blur");
    combine_ = buildProgram(kCombineFs, "bloom add");
    if (!bright_ || !blur_ || !combine_) {
      failed_ = true;  // logged by buildProgram; the frame goes through untouched
      return false;
    }
  }
  int d = std::clamp(downsample, 1, 8);
  int sw = std::max(w / d, 1), sh = std::max(h / d, 1);
  if (a_.width != sw || a_.height != sh) {
    if (!a_.make(sw, sh) || !b_.make(sw, sh)) {
      Log::errorf("Bloom: {} x {} images cannot be made; bloom is off", sw, sh);
      failed_ = true;
      return false;
    }
  }
  return true;
}

void Bloom::renderImage(const ImageEffectContext& ctx) {
  GLint prevVao = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prevVao);
  bool ok = prepare(ctx.width, ctx.height);
  if (!ok && !combine_) return;  // nothing can draw (logged); GL is broken beyond an effect
  glActiveTexture(GL_TEXTURE0);
  if (ok) {
    glViewport(0, 0, a_.width, a_.height);
    // Bright-pass into A at the reduced size.
    glBindFramebuffer(GL_FRAMEBUFFER, a_.framebuffer);
    glUseProgram(bright_);
    glBindTexture(GL_TEXTURE_2D, ctx.sourceTexture);
    glUniform1i(glGetUniformLocation(bright_, "uSrc"), 0);
    glUniform2f(glGetUniformLocation(bright_, "uTexel"), 1.0f / float(ctx.width), 1.0f / float(ctx.height));
    glUniform1f(glGetUniformLocation(bright_, "uThreshold"), std::clamp(threshold, 0.0f, 1.0f));
    glUniform1f(glGetUniformLocation(bright_, "uKnee"), std::clamp(softKnee, 0.0f, 1.0f));
    drawFullscreenTriangle();
    // Blur A -> B across, then B -> A down.
    float r = std::clamp(radius, 0.25f, 4.0f);
    glUseProgram(blur_);
    glUniform1i(glGetUniformLocation(blur_, "uSrc"), 0);
    int step = glGetUniformLocation(blur_, "uStep");
    glBindFramebuffer(GL_FRAMEBUFFER, b_.framebuffer);
    glBindTexture(GL_TEXTURE_2D, a_.texture);
    glUniform2f(step, r / float(a_.width), 0);
    drawFullscreenTriangle();
    glBindFramebuffer(GL_FRAMEBUFFER, a_.framebuffer);
    glBindTexture(GL_TEXTURE_2D, b_.texture);
    glUniform2f(step, 0, r / float(a_.height));
    drawFullscreenTriangle();
  }
  // The image plus its light, at full size, into the destination.
  glViewport(0, 0, ctx.width, ctx.height);
  glBindFramebuffer(GL_FRAMEBUFFER, ctx.destinationFramebuffer);
  glUseProgram(combine_);
  glBindTexture(GL_TEXTURE_2D, ctx.sourceTexture);
  glUniform1i(glGetUniformLocation(combine_, "uSrc"), 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, a_.texture);
  glUniform1i(glGetUniformLocation(combine_, "uBloom"), 1);
  // Without its images the step still copies the frame through, adding nothing.
  glUniform1f(glGetUniformLocation(combine_, "uIntensity"), ok ? std::clamp(intensity, 0.0f, 4.0f) : 0.0f);
  drawFullscreenTriangle();
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(GLuint(prevVao));
}

void Bloom::onDestroy() { releaseGl(); }

void Bloom::registerType() {
  static bool done = false;
  if (done) return;
  done = true;
  TypeRegistry::global()
      .add<Bloom>("Bloom")
      .field("threshold", &Bloom::threshold)
      .field("softKnee", &Bloom::softKnee)
      .field("intensity", &Bloom::intensity)
      .field("radius", &Bloom::radius)
      .field("downsample", &Bloom::downsample);
}

}  // namespace mp
