#pragma once
// A small anti-aliased painter for generated menu art: shapes are signed
// distance functions (negative inside; the distances of tools/common/sdf.h in
// pixels, y down), blended over an RGBA canvas.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace uigen {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};
/// "#RRGGBB" or "#RRGGBBAA".
Rgba hex(const char* s);
Rgba mix(Rgba a, Rgba b, float t);

using Sdf = std::function<float(float x, float y)>;

class Canvas {
 public:
  Canvas(int w, int h, Rgba fill = {0, 0, 0, 0});
  int width() const { return w_; }
  int height() const { return h_; }
  /// Fills the shape with a colour that may vary over the picture (x, y in pixels, y down).
  void fill(const Sdf& shape, const std::function<Rgba(float x, float y)>& color);
  void fill(const Sdf& shape, Rgba c) {
    fill(shape, [c](float, float) { return c; });
  }
  /// PNG bytes (8-bit RGBA).
  std::string png() const;

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// Shapes.
Sdf circle(float cx, float cy, float r);
Sdf ring(float cx, float cy, float r, float thickness);
Sdf roundRect(float x, float y, float w, float h, float radius);
Sdf segment(float ax, float ay, float bx, float by, float thickness);
Sdf polygon(std::vector<std::pair<float, float>> points);
Sdf star(float cx, float cy, float outer, float inner, int points, float turn = 0);
Sdf unite(Sdf a, Sdf b);
Sdf subtract(Sdf a, Sdf b);
Sdf intersect(Sdf a, Sdf b);
Sdf everywhere();

}  // namespace uigen
