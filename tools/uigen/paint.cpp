/*
 * Turns shapes described by distance into antialiased pixels on a float canvas, then into an 8-bit
 * PNG. The shape builders return closures holding copies of their arguments, and the combiners
 * wrap such closures, so no distance is computed until Canvas::fill samples the outermost one at a
 * pixel centre. Each fill blends over what earlier fills left, so art is painted from back to
 * front before png() is called.
 */
#include "tools/uigen/paint.h"

#include <algorithm>

#include "tools/common/raster.h"
#include "tools/common/sdf.h"

namespace uigen {

Rgba hex(const char* s) {
  auto byte = [&](int i) { return float(std::stoi(std::string(s + i, 2), nullptr, 16)) / 255.0f; };
  Rgba c{byte(1), byte(3), byte(5), 1};
  if (std::string(s).size() == 9) c.a = byte(7);
  return c;
}

Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Canvas::Canvas(int w, int h, Rgba fill) : w_(w), h_(h), px_(size_t(w * h), fill) {}

void Canvas::fill(const Sdf& shape, const std::function<Rgba(float, float)>& color) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      // The edge is one pixel wide: distance -0.5 gives full cover, 0 gives half, 0.5 gives none.
      // This needs distances in pixels; a scaled distance would blur or harden the edge.
      float cover = std::clamp(0.5f - shape(fx, fy), 0.0f, 1.0f);
      if (cover <= 0) continue;
      Rgba src = color(fx, fy);
      float a = src.a * cover;
      Rgba& d = px_[size_t(y * w_ + x)];
      float outA = a + d.a * (1 - a);
      if (outA <= 0) continue;
      // Colour is stored unmultiplied, hence the division by outA: half-covered red on a clear
      // pixel gives r = 1 * 0.5 / 0.5 = 1 with alpha 0.5, not a darkened red.
      d.r = (src.r * a + d.r * d.a * (1 - a)) / outA;
      d.g = (src.g * a + d.g * d.a * (1 - a)) / outA;
      d.b = (src.b * a + d.b * d.a * (1 - a)) / outA;
      d.a = outA;
    }
}

std::string Canvas::png() const {
  std::vector<uint8_t> bytes(px_.size() * 4);
  auto q = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (size_t i = 0; i < px_.size(); ++i) {
    bytes[i * 4 + 0] = q(px_[i].r);
    bytes[i * 4 + 1] = q(px_[i].g);
    bytes[i * 4 + 2] = q(px_[i].b);
    bytes[i * 4 + 3] = q(px_[i].a);
  }
  return tools::pngBytes(w_, h_, 4, bytes);
}

Sdf circle(float cx, float cy, float r) {
  return [=](float x, float y) { return tools::sdf::circle(x - cx, y - cy, r); };
}
Sdf ring(float cx, float cy, float r, float t) {
  return [=](float x, float y) { return std::abs(tools::sdf::circle(x - cx, y - cy, r)) - t * 0.5f; };
}
Sdf roundRect(float x0, float y0, float w, float h, float rad) {
  return [=](float x, float y) {
    float cx = x0 + w * 0.5f, cy = y0 + h * 0.5f;
    // The box shrinks by the radius and the subtraction grows it back with round corners, so rad
    // may be at most half the shorter side.
    return tools::sdf::box(x - cx, y - cy, w * 0.5f - rad, h * 0.5f - rad) - rad;
  };
}
Sdf segment(float ax, float ay, float bx, float by, float t) {
  return [=](float x, float y) { return tools::sdf::segment(x, y, ax, ay, bx, by, t * 0.5f); };
}
Sdf polygon(std::vector<std::pair<float, float>> v) {
  return [v](float x, float y) {
    float d = 1e9f, s = 1;
    // j trails i and starts at the last point, which closes the outline. Neighbouring points must
    // differ, since the squared edge length is a divisor.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
      float wx = x - v[i].first, wy = y - v[i].second;
      float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
      d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
      // An edge that crosses the point's horizontal ray flips the sign, so an odd number of
      // crossings means inside.
      bool c1 = y >= v[i].second, c2 = y < v[j].second, c3 = ex * wy > ey * wx;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * d;
  };
}
Sdf star(float cx, float cy, float outer, float inner, int n, float turn) {
  std::vector<std::pair<float, float>> p;
  for (int i = 0; i < n * 2; ++i) {
    float a = turn + float(i) * 3.14159265f / float(n) - 3.14159265f / 2;
    float r = i % 2 ? inner : outer;
    p.emplace_back(cx + std::cos(a) * r, cy + std::sin(a) * r);
  }
  return polygon(p);
}
Sdf unite(Sdf a, Sdf b) {
  return [=](float x, float y) { return tools::sdf::unite(a(x, y), b(x, y)); };
}
Sdf subtract(Sdf a, Sdf b) {
  return [=](float x, float y) { return tools::sdf::subtract(a(x, y), b(x, y)); };
}
Sdf intersect(Sdf a, Sdf b) {
  return [=](float x, float y) { return tools::sdf::intersect(a(x, y), b(x, y)); };
}
Sdf everywhere() {
  return [](float, float) { return -1e9f; };
}

}  // namespace uigen
