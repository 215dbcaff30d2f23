#pragma once
// Batched 2D quads in screen pixels (origin bottom-left), for the canvas and
// the label pass. Quads with the same texture draw in one call; a texture change
// or flush() ends a batch. Needs a current GL context while drawing.

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace mp {

namespace detail {
class StreamBuffer;
}

struct SpriteVertex {
  Vec2 position;  ///< screen pixels
  Vec2 uv;
  Color color;
};

class SpriteBatch {
 public:
  SpriteBatch();
  ~SpriteBatch();
  SpriteBatch(const SpriteBatch&) = delete;
  SpriteBatch& operator=(const SpriteBatch&) = delete;

  /// Starts drawing into a target of `width` x `height` pixels.
  void begin(int width, int height);
  /// An axis-aligned quad: rect = (x, y, width, height), uv = (u0, v0, u1, v1).
  void quad(const std::shared_ptr<Texture>& texture, Vec4 rect, Vec4 uv, Color color);
  /// Any four corners, counter-clockwise from bottom-left (rotated widgets).
  void quad(const std::shared_ptr<Texture>& texture, const Vec2 corners[4], const Vec2 uvs[4], Color color);
  /// Draws what is queued.
  void flush();
  void end() { flush(); }
  /// Draw calls since begin.
  int drawCalls() const { return drawCalls_; }

 private:
  std::vector<SpriteVertex> vertices_;
  std::shared_ptr<Texture> texture_;
  int width_ = 1, height_ = 1;
  int drawCalls_ = 0;
  std::unique_ptr<detail::StreamBuffer> stream_;
  unsigned program_ = 0, vao_ = 0;
  int uScreen_ = -1, uTex_ = -1;
  uint64_t context_ = 0;
};

/// Something drawn over the scene by the renderer: canvases, then (after the
/// label pass has run) the labels.
class RenderOverlay {
 public:
  virtual ~RenderOverlay() = default;
  /// Screen-space canvases, over every camera's image.
  virtual void drawCanvases(SpriteBatch&) {}
  /// Labels queued by the label pass of this frame, over everything.
  virtual void drawLabels(SpriteBatch&) {}
};

}  // namespace mp
