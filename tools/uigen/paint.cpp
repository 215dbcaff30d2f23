/*
 * Paints signed distance shapes onto a float RGBA canvas and encodes the result as PNG. The shape
 * functions return closures giving the distance to an edge at a point, and unite, subtract and
 * intersect wrap such closures in new ones, so no pixel changes until fill samples the finished
 * shape. Fills stack in call order, and png reads the pixels without changing them.
 */
#include "tools/uigen/paint.h"

#include <algorithm>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace uigen {

// Needs the leading # and six hex digits. Nine characters mean an alpha pair follows: EE gives 238
// / 255, about 0.93.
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
      // Turns distance into coverage over one pixel: -0.5 or less is full, 0 is half, 0.5 or more
      // is none. This is what smooths the edges.
      float cover = std::clamp(0.5f - shape(fx, fy), 0.0f, 1.0f);
      if (cover <= 0) continue;
      Rgba src = color(fx, fy);
      float a = src.a * cover;
      Rgba& d = px_[size_t(y * w_ + x)];
      // Source-over blending with colours stored unmultiplied, hence the division by outA, which
      // the zero test protects. White at 0.5 over opaque black gives alpha 1 and grey 0.5.
      float outA = a + d.a * (1 - a);
      if (outA <= 0) continue;
      d.r = (src.r * a + d.r * d.a * (1 - a)) / outA;
      d.g = (src.g * a + d.g * d.a * (1 - a)) / outA;
      d.b = (src.b * a + d.b * d.a * (1 - a)) / outA;
      d.a = outA;
    }
}

std::string Canvas::png() const {
  std::vector<uint8_t> bytes(px_.size() * 4);
  // Clamps first, then rounds to nearest, so 0.5 becomes 128.
  auto q = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (size_t i = 0; i < px_.size(); ++i) {
    bytes[i * 4 + 0] = q(px_[i].r);
    bytes[i * 4 + 1] = q(px_[i].g);
    bytes[i * 4 + 2] = q(px_[i].b);
    bytes[i * 4 + 3] = q(px_[i].a);
  }
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size_t(size)); },
      &out, w_, h_, 4, bytes.data(), w_ * 4);
  return out;
}

Sdf circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
Sdf ring(float cx, float cy, float r, float t) {
  return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - t * 0.5f; };
}
Sdf roundRect(float x0, float y0, float w, float h, float rad) {
  return [=](float x, float y) {
    float cx = x0 + w * 0.5f, cy = y0 + h * 0.5f;
    // Measured from a rectangle shrunk by rad; subtracting rad at the end grows it back with round
    // corners.
    float qx = std::abs(x - cx) - (w * 0.5f - rad), qy = std::abs(y - cy) - (h * 0.5f - rad);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - rad;
  };
}
Sdf segment(float ax, float ay, float bx, float by, float t) {
  return [=](float x, float y) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    // Clamping the projection to the ends gives round caps. The two ends must differ, or this
    // divides zero by zero.
    float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * h, py - dy * h) - t * 0.5f;
  };
}
Sdf polygon(std::vector<std::pair<float, float>> v) {
  return [v](float x, float y) {
    float d = 1e9f, s = 1;
    // Index j trails i and starts at the last point, which closes the outline without repeating
    // the first.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
      float wx = x - v[i].first, wy = y - v[i].second;
      float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
      d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
      bool c1 = y >= v[i].second, c2 = y < v[j].second, c3 = ex * wy > ey * wx;
      // Each edge crossed by a sideways ray flips the sign, so an odd count means inside.
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * d;
  };
}
Sdf star(float cx, float cy, float outer, float inner, int n, float turn) {
  std::vector<std::pair<float, float>> p;
  for (int i = 0; i < n * 2; ++i) {
    // Subtracting a quarter turn puts the first, outer point at the top, as y runs down.
    float a = turn + float(i) * 3.14159265f / float(n) - 3.14159265f / 2;
    float r = i % 2 ? inner : outer;
    p.emplace_back(cx + std::cos(a) * r, cy + std::sin(a) * r);
  }
  return polygon(p);
}
Sdf unite(Sdf a, Sdf b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Sdf subtract(Sdf a, Sdf b) {
  // Negating b swaps its inside and outside, so the result is a with b removed.
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Sdf intersect(Sdf a, Sdf b) {
  return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}
Sdf everywhere() {
  return [](float, float) { return -1e9f; };
}

}  // namespace uigen
