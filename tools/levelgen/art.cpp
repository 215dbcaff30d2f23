// The tool's pictures: tiling surface textures, building facades and the
// HUD's sprites, drawn pixel by pixel.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/levelgen/levelgen.h"

namespace levelgen {

namespace {

struct Image {
  int w, h;
  std::vector<uint8_t> px;  // RGBA, row 0 at the top as written
  Image(int w_, int h_) : w(w_), h(h_), px(size_t(w_ * h_ * 4), 0) {}
  void set(int x, int y, double r, double g, double b, double a = 1) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[size_t((y * w + x) * 4)];
    auto c = [](double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    p[0] = c(r), p[1] = c(g), p[2] = c(b), p[3] = c(a);
  }
};
void writePng(tools::Output& out, const std::string& path, const Image& img) { out.png(path, img.w, img.h, 4, img.px); }

/// Smooth value noise in 0..1, tiling over `period` cells.
double valueNoise(double x, double y, int period, uint64_t seed) {
  auto h = [&](int i, int j) {
    i = ((i % period) + period) % period;
    j = ((j % period) + period) % period;
    uint64_t k = uint64_t(i) * 73856093u ^ uint64_t(j) * 19349663u ^ seed * 83492791u;
    k ^= k >> 13;
    k *= 0x5bd1e995;
    k ^= k >> 15;
    return double(k & 0xffff) / 65535.0;
  };
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  double fx = x - xi, fy = y - yi;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  double a = h(xi, yi), b = h(xi + 1, yi), c = h(xi, yi + 1), d = h(xi + 1, yi + 1);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}
double fbm(double x, double y, int period, uint64_t seed) {
  double v = 0, amp = 0.5, total = 0;
  for (int o = 0; o < 4; ++o) {
    v += amp * valueNoise(x, y, period, seed + uint64_t(o));
    total += amp;
    x *= 2, y *= 2, period *= 2, amp *= 0.5;
  }
  return v / total;
}

}  // namespace

void noiseTexture(tools::Output& out, const std::string& path, V3 base, double amount, uint64_t seed, int cells) {
  const int n = 128;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double v = fbm(x * cells / double(n), y * cells / double(n), cells, seed) - 0.5;
      double fine = valueNoise(x * 0.5, y * 0.5, n / 2, seed + 9) - 0.5;
      double k = 1 + amount * v + amount * 0.5 * fine;
      img.set(x, y, base.x * k, base.y * k, base.z * k);
    }
  writePng(out, path, img);
}

/// The off-road trail seen up close, tiling along its length (v): packed dirt
/// with two wheel ruts, a grassy crown and ragged grass at both edges, so the
/// track reads as driven and blends into the tiled grass beside it.
void trailTexture(tools::Output& out, const std::string& path, uint64_t seed) {
  const int w = 128, h = 256;
  auto smoothstep = [](double a, double b, double x) {
    double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
  };
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double across = ((x + 0.5) / w - 0.5) * kTrailWidth;
      double n = fbm(x * 4.0 / w, y * 8.0 / h, 8, seed) - 0.5;
      double fine = valueNoise(x * 0.5, y * 0.25, 64, seed + 5) - 0.5;
      double pebble = valueNoise(x * 1.0, y * 0.5, 128, seed + 7) > 0.82 ? 0.12 : 0.0;
      V3 dirt{0.55 + 0.12 * n + 0.06 * fine + pebble, 0.43 + 0.09 * n + 0.05 * fine + pebble, 0.29 + 0.06 * n + 0.04 * fine + pebble};
      // Ruts: darker, smoother and a little damp where the wheels run.
      double rut = 1 - smoothstep(0.18, 0.42, std::abs(std::abs(across) - 1.05) + 0.08 * n);
      dirt = {dirt.x * (1 - 0.32 * rut), dirt.y * (1 - 0.34 * rut), dirt.z * (1 - 0.36 * rut)};
      V3 grass{0.3 + 0.12 * n + 0.05 * fine, 0.5 + 0.16 * n + 0.06 * fine, 0.2 + 0.07 * n};
      double crown = (1 - smoothstep(0.15, 0.5, std::abs(across))) * smoothstep(0.45, 0.7, n + 0.5 + 0.3 * fine) * 0.8;
      double edge = smoothstep(2.9, 4.2, std::abs(across) + 0.9 * n + 0.3 * fine);
      double g = std::max(crown, edge);
      img.set(x, y, dirt.x + (grass.x - dirt.x) * g, dirt.y + (grass.y - dirt.y) * g, dirt.z + (grass.z - dirt.z) * g);
    }
  writePng(out, path, img);
}

void paversTexture(tools::Output& out, const std::string& path) {
  const int n = 128;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int row = y / 16;
      int xs = (x + (row % 2) * 16) % 32;
      bool joint = (y % 16) < 1 || xs < 1;
      double v = 0.72 + 0.08 * (valueNoise(x * 0.3, y * 0.3, 38, 5) - 0.5);
      double tint = 0.03 * ((row * 7 + (x + (row % 2) * 16) / 32) % 3);
      if (joint) img.set(x, y, 0.45, 0.45, 0.44);
      else img.set(x, y, v + tint, v - 0.01, v - 0.04);
    }
  writePng(out, path, img);
}

/// A building face, four bays by two floors of it (kBayWidth x kFloorHeight each,
/// tiled by the walls' texture coordinates), at 128 texels a bay so that a wall
/// beside the bus is still sharp: plastered wall, a slab between floors, per
/// window a frame, a sill with its shadow, a recess shaded from above and glass
/// that reflects the sky, some windows lit and some with blinds half down.
void facadeTexture(tools::Output& out, const std::string& path, V3 wall, V3 frame, uint64_t seed) {
  const int cell = kFacadeBayTexels, w = cell * kFacadeBays, h = cell * kFacadeFloors;
  Image img(w, h);
  Rng rng = seeded(seed);
  std::array<std::array<double, kFacadeBays>, kFacadeFloors> glow{}, blind{};
  for (int f = 0; f < kFacadeFloors; ++f)
    for (int b = 0; b < kFacadeBays; ++b) glow[size_t(f)][size_t(b)] = rng.uniform(), blind[size_t(f)][size_t(b)] = rng.uniform();
  auto mix = [](V3 a, V3 b, double t) { return V3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; };
  auto scale = [](V3 a, double k) { return V3{a.x * k, a.y * k, a.z * k}; };
  // Row 0 is the bottom of a floor: the texture's v grows upwards on a wall.
  const int winX0 = 30, winX1 = 98, winY0 = 30, winY1 = 114, frameW = 5;
  const int sillY0 = 22, sillY1 = 28, slab = 10;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int cx = x % cell, up = y % cell;  // texels from the floor's bottom
      size_t floor = size_t(y / cell), bay = size_t(x / cell);
      double coarse = fbm(x * 8.0 / w, y * 4.0 / h, 4, seed) - 0.5;  // periods that tile both ways
      double grain = valueNoise(x * 0.5, y * 0.5, h / 2, seed + 3) - 0.5;
      V3 c = scale(wall, 1 + 0.1 * coarse + 0.07 * grain);
      // Rain streaks run down from each sill's ends, faint.
      bool streak = up < sillY0 && up > slab && (std::abs(cx - (winX0 - 6)) < 2 || std::abs(cx - (winX1 + 6)) < 2);
      if (streak) c = scale(c, 0.93 + 0.03 * grain);
      if (up < slab) c = scale(frame, 0.85 + 0.05 * grain + (up == slab - 1 ? 0.15 : 0.0));  // the slab, lit along its top
      else if (up < slab + 3) c = scale(c, 0.78 + 0.06 * (up - slab));                       // its shadow on the wall
      bool inFrame = cx >= winX0 - frameW && cx < winX1 + frameW && up >= winY0 - frameW && up < winY1 + frameW;
      bool inWindow = cx >= winX0 && cx < winX1 && up >= winY0 && up < winY1;
      bool sill = cx >= winX0 - frameW - 5 && cx < winX1 + frameW + 5 && up >= sillY0 && up < sillY1;
      if (up >= sillY0 - 3 && up < sillY0 && cx >= winX0 - frameW - 4 && cx < winX1 + frameW + 4) c = scale(c, 0.72);
      if (inFrame && !inWindow) c = scale(frame, 1 + 0.04 * grain);
      if (sill) c = scale(frame, up == sillY1 - 1 ? 1.12 : 0.95);
      if (inWindow) {
        double g = glow[floor][bay], bl = blind[floor][bay];
        double t = double(up - winY0) / (winY1 - winY0), s = double(cx - winX0) / (winX1 - winX0);
        // The sky in the glass: brighter upwards, a pale diagonal sheen.
        double sky = 0.3 + 0.45 * t + (std::abs(s + t * 0.6 - 0.75) < 0.07 ? 0.12 : 0.0);
        V3 glass{0.12 + sky * 0.35, 0.19 + sky * 0.45, 0.28 + sky * 0.55};
        if (g > 0.8) glass = mix(V3{1.0, 0.86, 0.56}, V3{0.86, 0.62, 0.36}, 1 - t);  // a lit room
        else if (bl > 0.55 && t > 1 - (bl - 0.55) * 1.6) glass = scale(V3{0.82, 0.8, 0.74}, 0.9 + 0.1 * ((up / 3) % 2));
        c = glass;
        // The recess: the frame shades the glass's top and left edges.
        int fromTop = winY1 - 1 - up, fromLeft = cx - winX0;
        if (fromTop < 4 || fromLeft < 3) c = scale(c, 0.62);
        bool mullion = std::abs(cx - (winX0 + winX1) / 2) < 2, transom = std::abs(up - 88) < 2;
        if (mullion || transom) c = scale(frame, 0.95);
      }
      img.set(x, y, c.x, c.y, c.z);
    }
  writePng(out, path, img);
}

namespace {

void circleSprite(tools::Output& out, const std::string& path, double inner, V3 rim, double alpha) {
  const int n = 128;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
      double d = std::sqrt(dx * dx + dy * dy);
      double edge = std::clamp((1 - d) * n * 0.5, 0.0, 1.0);
      if (d < inner) img.set(x, y, 1, 1, 1, alpha * 0.35 * edge);
      else img.set(x, y, rim.x, rim.y, rim.z, alpha * edge);
    }
  writePng(out, path, img);
}

/// An arrow pointing right.
void arrowSprite(tools::Output& out, const std::string& path) {
  const int n = 128;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double u = (x + 0.5) / n, v = (y + 0.5) / n - 0.5;
      bool head = u > 0.5 && u < 0.92 && std::abs(v) < (0.92 - u) * 1.1;
      bool shaft = u > 0.1 && u <= 0.52 && std::abs(v) < 0.14;
      if (head || shaft) img.set(x, y, 1, 1, 1, 1);
    }
  writePng(out, path, img);
}

/// A pedal: a rounded slab with ribs.
void pedalSprite(tools::Output& out, const std::string& path) {
  const int w = 96, h = 128;
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double dx = std::max(0.0, std::abs(x + 0.5 - w / 2.0) - (w / 2.0 - 14));
      double dy = std::max(0.0, std::abs(y + 0.5 - h / 2.0) - (h / 2.0 - 14));
      double d = std::sqrt(dx * dx + dy * dy);
      if (d > 12) continue;
      bool rib = (y % 16) < 5 && x > 16 && x < w - 16 && y > 14 && y < h - 14;
      double k = rib ? 0.55 : 0.85;
      img.set(x, y, k, k, k, 1);
    }
  writePng(out, path, img);
}

void steeringWheelSprite(tools::Output& out, const std::string& path) {
  const int n = 256;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
      double d = std::sqrt(dx * dx + dy * dy);
      double a = std::atan2(dy, dx);
      bool rim = d > 0.78 && d < 0.98;
      bool hub = d < 0.24;
      // Three spokes: left, right and down (image y grows downwards).
      bool spoke = d < 0.8 && ((std::abs(dy) < 0.09 && std::abs(dx) > 0.2) || (dy > 0.2 && std::abs(dx) < 0.09));
      if (rim) {
        double shade = 0.18 + 0.1 * std::sin(a * 2);
        img.set(x, y, shade, shade, shade + 0.02, 1);
      } else if (hub) {
        img.set(x, y, 0.32, 0.33, 0.36, 1);
      } else if (spoke) {
        img.set(x, y, 0.55, 0.56, 0.6, 1);
      }
      if (rim && y < n / 8 && std::abs(dx) < 0.1) img.set(x, y, 0.9, 0.2, 0.15, 1);  // top marker
    }
  writePng(out, path, img);
}

}  // namespace

void makeSprites(tools::Output& out) {
  circleSprite(out, "textures/bus/ui_circle.png", 0.0, {1, 1, 1}, 1);
  circleSprite(out, "textures/bus/ui_ring.png", 0.82, {1, 1, 1}, 1);
  arrowSprite(out, "textures/bus/ui_arrow.png");
  pedalSprite(out, "textures/bus/ui_pedal.png");
  steeringWheelSprite(out, "textures/bus/steering_wheel.png");
}

}  // namespace levelgen
