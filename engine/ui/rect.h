#pragma once
// A rectangle: position of its minimum corner and its size.

#include <algorithm>

#include "engine/core/math.h"

namespace mp {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  static Rect fromMinMax(Vec2 mn, Vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }

  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  /// Inclusive of the minimum edges, exclusive of the maximum ones, so
  /// neighbouring rectangles never both contain a point.
  bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  Rect intersect(const Rect& o) const {
    Vec2 mn = glm::max(min(), o.min()), mx = glm::min(max(), o.max());
    return fromMinMax(mn, glm::max(mn, mx));
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace mp
