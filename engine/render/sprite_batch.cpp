/*
 * Queues textured quads as triangles on the CPU and draws each run that shares a texture in one
 * call. After begin sets the target size and empties the queue, quad appends six vertices,
 * flushing first if the texture changes, and flush uploads and draws the queue. Quads blend in the
 * order they were queued, with no depth test.
 */
#include "engine/render/sprite_batch.h"

#include "engine/render/gl.h"

#include "engine/core/log.h"
#include "engine/render/gpu_tag.h"
#include "engine/render/render_device.h"

namespace mp {

namespace {
// Pixels map to clip space: at a width of 1280, x = 0 gives -1, 640 gives 0 and 1280 gives 1.
const char* kVs = R"(#version 330 core
layout(location=0) in vec2 aPos; layout(location=1) in vec2 aUv; layout(location=2) in vec4 aColor;
uniform vec2 uScreen; out vec2 vUv; out vec4 vColor;
void main() { vUv = aUv; vColor = aColor; gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0); })";
const char* kFs = R"(#version 330 core
in vec2 vUv; in vec4 vColor; uniform sampler2D uTex; out vec4 frag;
void main() { frag = texture(uTex, vUv) * vColor; })";
}  // namespace

SpriteBatch::SpriteBatch() : stream_(std::make_unique<detail::StreamBuffer>()) {}

SpriteBatch::~SpriteBatch() {
  // GL names mean something only in the context that made them, so they are deleted only while
  // that context is current.
  if (context_ && context_ == detail::currentContextSerial()) {
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
  }
}

void SpriteBatch::begin(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  drawCalls_ = 0;
  vertices_.clear();
  texture_.reset();
}

// The program is built at the first flush with something to draw, so a frame
// without canvases or labels compiles nothing.
static bool prepare(unsigned& program, unsigned& vao, int& uScreen, int& uTex, uint64_t& context) {
  if (context == detail::currentContextSerial() && program) return true;
  // The vertex array is made before the build, so having one without a program marks a failed
  // build, which is not retried in this context.
  if (context == detail::currentContextSerial() && !program && vao) return false;  // failed before
  context = detail::currentContextSerial();
  glGenVertexArrays(1, &vao);
  detail::Program p;
  if (!p.build(kVs, kFs, "sprite")) return false;
  program = p.take();
  uScreen = glGetUniformLocation(program, "uScreen");
  uTex = glGetUniformLocation(program, "uTex");
  glBindVertexArray(vao);
  for (GLuint k = 0; k < 3; ++k) glEnableVertexAttribArray(k);  // pointed at the stream per flush
  glBindVertexArray(0);
  return true;
}

void SpriteBatch::quad(const std::shared_ptr<Texture>& texture, Vec4 r, Vec4 uv, Color color) {
  const Vec2 c[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
  const Vec2 t[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
  quad(texture, c, t, color);
}

void SpriteBatch::quad(const std::shared_ptr<Texture>& texture, const Vec2 c[4], const Vec2 t[4], Color color) {
  const auto& tex = texture ? texture : Texture::white();
  // The queued vertices belong to the old texture, so they must be drawn before texture_ is
  // replaced.
  if (texture_ && tex != texture_) flush();
  texture_ = tex;
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int k : order) vertices_.push_back({c[k], t[k], color});
}

void SpriteBatch::flush() {
  if (vertices_.empty() || !prepare(program_, vao_, uScreen_, uTex_, context_)) {
    vertices_.clear();
    return;
  }
  glUseProgram(program_);
  glUniform2f(uScreen_, float(width_), float(height_));
  glUniform1i(uTex_, 0);
  // UI textures (atlases, sprites) are drawn unmipmapped at their own size.
  detail::bindTextureTo(*texture_, 0, false);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of one: a half-transparent quad over an opaque target gives
  // 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(vao_);
  // The batch starts at this byte offset in the stream, so the attributes are pointed there and
  // the draw begins at vertex 0.
  size_t at = stream_->write(vertices_.data(), vertices_.size() * sizeof(SpriteVertex));
  auto field = [&](size_t offset) { return reinterpret_cast<void*>(at + offset); };
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), field(offsetof(SpriteVertex, position)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), field(offsetof(SpriteVertex, uv)));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), field(offsetof(SpriteVertex, color)));
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  ++drawCalls_;
  vertices_.clear();
}

}  // namespace mp
