#pragma once
// A graphic: something a canvas draws in its element's rectangle and that
// pointer hits land on (when raycastTarget is set). Its drawn colour is `color`
// times the tint of the selectable that owns it (pressed, disabled looks).

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace mp {

class RectTransform;
class SpriteBatch;
struct Rect;

namespace detail {
/// Where a graphic draws: the batch and the clip rectangle (screen pixels).
struct UiPaint {
  SpriteBatch& batch;
  bool clipped = false;
  float clip[4] = {0, 0, 0, 0};  ///< x, y, width, height
};
}  // namespace detail

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  Color tint() const { return tint_; }
  void setTint(Color c) { tint_ = c; }
  /// color x tint.
  Color drawColor() const;
  RectTransform* rectTransform() const;

  /// Draws into the batch (a GL context is current).
  virtual void draw(detail::UiPaint& paint) = 0;

 protected:
  /// Screen-space corners of a local rectangle, counter-clockwise from bottom-left.
  void corners(const Rect& local, Vec2 out[4]) const;

 private:
  Color tint_{1, 1, 1, 1};
};

}  // namespace mp
