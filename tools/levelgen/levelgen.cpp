// levelgen: expands the bus level descriptions (tools/levelgen/levels/bus_levels.json)
// into what the game loads: the three bus level scenes, the bus and prop
// templates, their materials, tiled meshes and generated textures.
//
//   levelgen DESCRIPTION CONTENT_DIR            writes the files into CONTENT_DIR
//   levelgen DESCRIPTION CONTENT_DIR --out DIR  writes them under DIR instead (tests compare)
//
// Everything is derived from the description and fixed seeds, so the same
// description gives byte-identical files. See tools/levelgen/README.md.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kits/vehicles/designs.h"
#include "tools/common/description.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;
using Json = nlohmann::json;
using ordered = nlohmann::ordered_json;

namespace levelgen {

// --- small maths -------------------------------------------------------------------

struct V2 {
  // Metres on the ground plane, x to the right and z forward. Heights travel separately: from
  // LevelBuild::ground, or as the y of a V3.
  double x = 0, z = 0;
  V2 operator+(V2 o) const { return {x + o.x, z + o.z}; }
  V2 operator-(V2 o) const { return {x - o.x, z - o.z}; }
  V2 operator*(double s) const { return {x * s, z * s}; }
};
double dot(V2 a, V2 b) { return a.x * b.x + a.z * b.z; }
double len(V2 a) { return std::sqrt(dot(a, a)); }
// A vector shorter than 1e-9 has no usable direction and gives +Z instead of a division by zero.
// Routes from a description do not get there, because readLevel refuses legs under 8 m.
V2 unit(V2 a) {
  double l = len(a);
  return l > 1e-9 ? a * (1 / l) : V2{0, 1};
}
/// Right of a direction in the left-handed world (X right, Z forward).
V2 rightOf(V2 d) { return {d.z, -d.x}; }
// Negative when b turns right from a: from (0, 1) to (1, 0) it is 0 * 0 - 1 * 1 = -1. stripExtent
// tells the inner side of a corner from this sign.
double cross2(V2 a, V2 b) { return a.x * b.z - a.z * b.x; }
/// Yaw in degrees that turns +Z onto d.
double yawOf(V2 d) { return std::atan2(d.x, d.z) * 180.0 / M_PI; }

struct V3 {
  double x = 0, y = 0, z = 0;
};

/// Rounded for stable, compact files.
double r3(double v) {
  double r = std::round(v * 1000.0) / 1000.0;
  // A tiny negative such as -0.0004 rounds to -0.0, which would be printed with its sign; the
  // comparison turns it into plain 0.
  return r == 0 ? 0.0 : r;
}
ordered vec(V3 v) { return ordered::array({r3(v.x), r3(v.y), r3(v.z)}); }
// Alpha is written when it differs from 1, so opaque colours have three numbers and others four.
ordered col(double r, double g, double b, double a = 1) {
  return a == 1 ? ordered::array({r3(r), r3(g), r3(b)}) : ordered::array({r3(r), r3(g), r3(b), r3(a)});
}

/// A small deterministic generator (the tool's own; the game's chance is elsewhere).
struct Rng {
  uint64_t s;
  // The multiplication spreads small neighbouring seeds far apart. The added constant keeps seed 0
  // from giving a zero state, which the shifts and xors in next() would leave at zero for ever.
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  // Each draw moves the state on, so adding, removing or reordering one draw changes what is
  // generated after it from the same Rng. Committed content has to be regenerated after such an
  // edit, even if the draw itself looks harmless.
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // The top 53 bits, as many as a double holds exactly, over 2^53: from 0 up to but not including
  // 1.
  double uniform() { return double(next() >> 11) / double(1ull << 53); }
  double range(double a, double b) { return a + (b - a) * uniform(); }
  // Gives 0 to n - 1; n must be above 0. The remainder is taken unsigned, before the cast, so it
  // cannot come out negative.
  int pick(int n) { return int(next() % uint64_t(n)); }
};

// --- output --------------------------------------------------------------------------

/// Every generated file, by path relative to the content folder.
struct Output {
  // Sorted by path, so files are written in the same order on each run. Storing a path again
  // replaces the earlier contents.
  std::map<std::string, std::string> files;
  // Indented by one space and ended with a newline. Big meshes go through bytes() instead, to stay
  // compact.
  void json(const std::string& path, const ordered& j) { files[path] = j.dump(1) + "\n"; }
  void bytes(const std::string& path, std::string b) { files[path] = std::move(b); }
};
// The build functions add to this one object and main writes it to disk at the very end, so a
// description refused halfway leaves the disk untouched.
Output out;

// --- images ---------------------------------------------------------------------------

struct Image {
  int w, h;
  std::vector<uint8_t> px;  // RGBA, row 0 at the top as written
  // Starts as transparent black, so pixels that a sprite painter skips stay see-through.
  Image(int w_, int h_) : w(w_), h(h_), px(size_t(w_ * h_ * 4), 0) {}
  void set(int x, int y, double r, double g, double b, double a = 1) {
    // Points outside the image are ignored.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[size_t((y * w + x) * 4)];
    // Clamped first, then rounded to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.2 gives
    // 255.
    auto c = [](double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    p[0] = c(r), p[1] = c(g), p[2] = c(b), p[3] = c(a);
  }
};
void writePng(const std::string& path, const Image& img) {
  std::string data;
  // The encoder hands over its output in pieces through the callback, which appends them to data.
  // The last argument is the row stride in bytes, four per pixel.
  stbi_write_png_to_func(
      [](void* ctx, void* d, int n) { static_cast<std::string*>(ctx)->append(static_cast<const char*>(d), size_t(n)); },
      &data, img.w, img.h, 4, img.px.data(), img.w * 4);
  out.bytes(path, std::move(data));
}

/// Smooth value noise in 0..1, tiling over `period` cells.
double valueNoise(double x, double y, int period, uint64_t seed) {
  auto h = [&](int i, int j) {
    // Remainders keep the sign in C++, so the period is added and the remainder taken again: for
    // period 8, -1 gives -1, then 7. The cell left of the first is thus the last one, which makes
    // the noise tile.
    i = ((i % period) + period) % period;
    j = ((j % period) + period) % period;
    // A fixed mix of the cell and the seed stands in for a stored table: the same corner gives the
    // same value whichever neighbouring cell asks for it, so cells join without a step.
    uint64_t k = uint64_t(i) * 73856093u ^ uint64_t(j) * 19349663u ^ seed * 83492791u;
    k ^= k >> 13;
    k *= 0x5bd1e995;
    k ^= k >> 15;
    return double(k & 0xffff) / 65535.0;
  };
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  double fx = x - xi, fy = y - yi;
  // Eases the fraction so that the slope is zero at the cell borders; plain linear blending would
  // show the grid as creases. 0.25 becomes 0.156, and 0.5 stays 0.5.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  double a = h(xi, yi), b = h(xi + 1, yi), c = h(xi, yi + 1), d = h(xi + 1, yi + 1);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}
// Four layers of noise, each at twice the frequency and half the strength of the one before. The
// strengths add up to 0.9375, and dividing by that sum keeps the result in 0..1.
double fbm(double x, double y, int period, uint64_t seed) {
  double v = 0, amp = 0.5, total = 0;
  for (int o = 0; o < 4; ++o) {
    v += amp * valueNoise(x, y, period, seed + uint64_t(o));
    total += amp;
    // The period doubles together with the coordinates, so the finer layers repeat at the same
    // edge as the first.
    x *= 2, y *= 2, period *= 2, amp *= 0.5;
  }
  return v / total;
}

/// A tiling surface texture: base colour with noise of `amount`.
void noiseTexture(const std::string& path, V3 base, double amount, uint64_t seed, int cells = 8) {
  const int n = 128;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Across the image the coordinate runs through exactly `cells` cells, the same number as the
      // period, so opposite edges match when the texture repeats.
      double v = fbm(x * cells / double(n), y * cells / double(n), cells, seed) - 0.5;
      double fine = valueNoise(x * 0.5, y * 0.5, n / 2, seed + 9) - 0.5;
      // Both noises lie within half a unit of 0, so the factor strays from 1 by at most 0.75 of
      // `amount`: for 0.35 it runs from about 0.74 to 1.26. The three channels share it, so
      // brightness varies and not hue.
      double k = 1 + amount * v + amount * 0.5 * fine;
      img.set(x, y, base.x * k, base.y * k, base.z * k);
    }
  writePng(path, img);
}

/// The off-road trail seen up close, tiling along its length (v): packed dirt
/// with two wheel ruts, a grassy crown and ragged grass at both edges, so the
/// track reads as driven and blends into the tiled grass beside it.
constexpr double kTrailWidth = 8.6;
void trailTexture(const std::string& path, uint64_t seed) {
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
  writePng(path, img);
}

void paversTexture(const std::string& path) {
  const int n = 128;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int row = y / 16;
      // Slabs are 32 x 16 px and every second row is shifted by half a slab. Four slabs and eight
      // rows fill the 128 px exactly, so the bond carries on across the texture's edge.
      int xs = (x + (row % 2) * 16) % 32;
      bool joint = (y % 16) < 1 || xs < 1;
      double v = 0.72 + 0.08 * (valueNoise(x * 0.3, y * 0.3, 38, 5) - 0.5);
      // One of three tints, 0, 0.03 or 0.06, picked from the row and the slab so that it is even
      // over a slab. It is added to red only.
      double tint = 0.03 * ((row * 7 + (x + (row % 2) * 16) / 32) % 3);
      if (joint) img.set(x, y, 0.45, 0.45, 0.44);
      else img.set(x, y, v + tint, v - 0.01, v - 0.04);
    }
  writePng(path, img);
}

/// A building face: wall with a grid of windows (some lit), a ledge per floor.
void facadeTexture(const std::string& path, V3 wall, V3 frame, uint64_t seed) {
  const int n = 128;
  Image img(n, n);
  Rng rng(seed);
  // One number per window, drawn before the pixels are painted, so a window's pixels agree on
  // whether it is lit. Values above 0.8 are lit, about one window in five.
  std::array<std::array<double, 4>, 4> glow{};
  for (auto& row : glow)
    for (auto& g : row) g = rng.uniform();
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The face is a 4 x 4 grid of 32 px cells with one window each, and the position is taken
      // within the cell.
      int cx = x % 32, cy = y % 32;
      double grain = 0.04 * (valueNoise(x * 0.4, y * 0.4, 51, seed) - 0.5);
      V3 c = {wall.x + grain, wall.y + grain, wall.z + grain};
      bool windowArea = cx >= 7 && cx < 25 && cy >= 6 && cy < 24;
      // Two pixels wider than the window on each side. The colours below are set from back to
      // front: wall, ledge, frame, then the window over them.
      bool frameArea = cx >= 5 && cx < 27 && cy >= 4 && cy < 26;
      if (cy >= 28) c = {frame.x * 0.9, frame.y * 0.9, frame.z * 0.9};  // ledge
      if (frameArea && !windowArea) c = frame;
      if (windowArea) {
        double g = glow[size_t(y / 32)][size_t(x / 32)];
        // From about 0.51 in the window's top row (cy = 6) to about 0.26 in its lowest (cy = 23).
        double sky = 0.25 + 0.35 * (1.0 - cy / 24.0);  // reflection brighter at the top
        if (cx == 16) c = frame;                       // mullion
        else if (g > 0.8) c = {0.95, 0.85, 0.55};
        else c = {0.16 + sky * 0.4, 0.24 + sky * 0.5, 0.34 + sky * 0.6};
      }
      img.set(x, y, c.x, c.y, c.z);
    }
  writePng(path, img);
}

void circleSprite(const std::string& path, double inner, V3 rim, double alpha) {
  const int n = 128;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
      double d = std::sqrt(dx * dx + dy * dy);
      // The distance to the rim in pixels, cut at 1: full strength inside, fading over the last
      // pixel so the edge looks smooth.
      double edge = std::clamp((1 - d) * n * 0.5, 0.0, 1.0);
      // Inside `inner` the disc is white at 35 % of the alpha. With `inner` at 0 this does not
      // happen, and the sprite is a solid disc in the rim colour.
      if (d < inner) img.set(x, y, 1, 1, 1, alpha * 0.35 * edge);
      else img.set(x, y, rim.x, rim.y, rim.z, alpha * edge);
    }
  writePng(path, img);
}

/// An arrow pointing right.
void arrowSprite(const std::string& path) {
  const int n = 128;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double u = (x + 0.5) / n, v = (y + 0.5) / n - 0.5;
      // A triangle whose half height shrinks from 0.46 at u = 0.5 to 0 at the tip, u = 0.92. The
      // shaft runs on to 0.52, under the head, so no gap opens between them.
      bool head = u > 0.5 && u < 0.92 && std::abs(v) < (0.92 - u) * 1.1;
      bool shaft = u > 0.1 && u <= 0.52 && std::abs(v) < 0.14;
      if (head || shaft) img.set(x, y, 1, 1, 1, 1);
    }
  writePng(path, img);
}

/// A pedal: a rounded slab with ribs.
void pedalSprite(const std::string& path) {
  const int w = 96, h = 128;
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // How far the pixel lies outside a core rectangle inset by 14 px, 0 within it. Keeping what
      // is within 12 px of the core rounds the corners and leaves a clear border of 2 px.
      double dx = std::max(0.0, std::abs(x + 0.5 - w / 2.0) - (w / 2.0 - 14));
      double dy = std::max(0.0, std::abs(y + 0.5 - h / 2.0) - (h / 2.0 - 14));
      double d = std::sqrt(dx * dx + dy * dy);
      if (d > 12) continue;
      bool rib = (y % 16) < 5 && x > 16 && x < w - 16 && y > 14 && y < h - 14;
      double k = rib ? 0.55 : 0.85;
      img.set(x, y, k, k, k, 1);
    }
  writePng(path, img);
}

void steeringWheelSprite(const std::string& path) {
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
        // The sine of twice the angle goes round twice, giving two lighter and two darker
        // stretches on the rim, between 0.08 and 0.28.
        double shade = 0.18 + 0.1 * std::sin(a * 2);
        img.set(x, y, shade, shade, shade + 0.02, 1);
      } else if (hub) {
        img.set(x, y, 0.32, 0.33, 0.36, 1);
      } else if (spoke) {
        img.set(x, y, 0.55, 0.56, 0.6, 1);
      }
      // Painted last, over the rim: the red mark shows how far the wheel has been turned.
      if (rim && y < n / 8 && std::abs(dx) < 0.1) img.set(x, y, 0.9, 0.2, 0.15, 1);  // top marker
    }
  writePng(path, img);
}

// --- meshes -------------------------------------------------------------------------

/// A 1 x 1 quad on XZ facing up, its texture repeated (nx, nz) times: tiled ground.
std::string tileMesh(int nx, int nz) {
  // At least one repeat each way, so a small surface still gets a valid texture range.
  nx = std::max(1, nx), nz = std::max(1, nz);
  std::string path = "meshes/bus/tile_" + std::to_string(nx) + "x" + std::to_string(nz) + ".json";
  // The repeat counts are the whole content of the mesh and are part of its name, so surfaces with
  // equal counts share one file. The size comes from the scale of the object that draws it.
  if (out.files.count(path)) return path;
  ordered j;
  j["positions"] = {-0.5, 0, -0.5, 0.5, 0, -0.5, 0.5, 0, 0.5, -0.5, 0, 0.5};
  j["normals"] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  // Texture coordinates run up to the repeat counts: 3 x 5 ends at (3, 5), and the texture is
  // expected to wrap.
  j["uvs"] = {0, 0, nx, 0, nx, nz, 0, nz};
  // Clockwise seen from above, as front faces wind in the left-handed world.
  j["indices"] = {0, 2, 1, 0, 3, 2};
  out.json(path, j);
  return path;
}

/// A bank of clouds as one mesh, 300 x 300 m about its origin and 55 to 80 m up: every level's
/// sky draws it (turned and stretched its own way), so a frame asks one renderer, not a
/// renderer per puff, and the scene loads one small mesh.
std::string cloudBank() {
  const std::string path = "meshes/bus/clouds.json";
  // Built on the first request; later levels get the same file.
  if (out.files.count(path)) return path;
  constexpr int kSegments = 12, kRings = 6;
  // Its own generator with a fixed seed: the bank is the same whichever level asks first, and a
  // level's own draws are not shifted by it.
  Rng rng(4242);
  ordered positions = ordered::array(), normals = ordered::array(), indices = ordered::array();
  int count = 0;
  auto puff = [&](V3 c, V3 size) {
    V3 h{size.x / 2, size.y / 2, size.z / 2};
    int first = count;
    // A grid of 7 rings by 13 columns, 91 vertices a puff. The last column repeats the first one's
    // positions, which lets the index loop below run without wrapping round.
    for (int r = 0; r <= kRings; ++r) {
      double phi = M_PI * r / kRings;  // 0 at the top, as the sphere primitive
      for (int k = 0; k <= kSegments; ++k) {
        double th = 2 * M_PI * k / kSegments;
        V3 u{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
        // A decimetre is plenty 60 m up.
        for (double v : {c.x + u.x * h.x, c.y + u.y * h.y, c.z + u.z * h.z}) positions.push_back(std::round(v * 10) / 10);
        // On a stretched ball the normal is the sphere's direction divided by the half sizes and
        // brought back to length 1. The plain direction would shade a flat puff as if it were
        // round.
        V3 n{u.x / h.x, u.y / h.y, u.z / h.z};
        double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Two decimals are enough for shading; r3 then only removes a negative zero.
        for (double v : {n.x / len, n.y / len, n.z / len}) normals.push_back(r3(std::round(v * 100) / 100));
        ++count;
      }
    }
    // Quads wound as the primitives' grids are.
    for (int r = 0; r < kRings; ++r)
      for (int k = 0; k < kSegments; ++k) {
        // a is the quad's first corner and w the length of a row, so a + w lies one ring further
        // down. Indices start at this puff's first vertex, because the puffs share one vertex
        // list.
        int a = first + r * (kSegments + 1) + k, w = kSegments + 1;
        for (int i : {a, a + 1, a + w + 1, a, a + w + 1, a + w}) indices.push_back(i);
      }
  };
  for (int c = 0; c < 8; ++c) {
    V3 p{rng.range(-150, 150), rng.range(55, 80), rng.range(-150, 150)};
    // Three puffs at -7, 0 and 7 m along X. The narrowest is 12 m wide, so neighbours overlap and
    // read as one cloud.
    for (int i = 0; i < 3; ++i) {
      V3 off{i * 7.0 - 7, rng.range(-1, 2), rng.range(-3, 3)};
      V3 size{rng.range(12, 18), rng.range(4, 6), rng.range(8, 11)};
      puff({p.x + off.x, p.y + off.y, p.z + off.z}, size);
    }
  }
  ordered j;
  j["positions"] = positions;
  j["normals"] = normals;
  j["indices"] = indices;
  // 24 puffs of 91 vertices make 2184 positions and as many normals.
  out.bytes(path, j.dump() + "\n");  // compact: thousands of numbers
  return path;
}

/// Flat painted marks (lane lines, dashes) gathered into one mesh in the level's frame.
struct FlatMarks {
  ordered positions = ordered::array(), indices = ordered::array();
  // Vertices so far, which is also the index of the next mark's first corner. It has to grow by
  // four with each mark, or the later quads would use earlier corners.
  int count = 0;
  /// A width x length mark centred on c at height y, its length along d.
  void add(V2 c, V2 d, double width, double length, double y) {
    // The mark may lie at any angle: its corners are found from the direction and its right-hand
    // side, so no object rotation is needed afterwards.
    V2 r = rightOf(d);
    for (V2 k : {V2{-1, -1}, V2{1, -1}, V2{1, 1}, V2{-1, 1}}) {
      V2 q = c + r * (k.x * width / 2) + d * (k.z * length / 2);
      for (double v : {q.x, y, q.z}) positions.push_back(r3(v));
    }
    // Clockwise seen from above, as the tiled ground's quads.
    for (int i : {0, 2, 1, 0, 3, 2}) indices.push_back(count + i);
    count += 4;
  }
  // Leaves the gathered marks as they are and stores compact text, without normals or texture
  // coordinates.
  std::string write(const std::string& path) const {
    ordered j;
    j["positions"] = positions;
    j["indices"] = indices;
    out.bytes(path, j.dump() + "\n");
    return path;
  }
};

/// Axis-aligned boxes gathered into one mesh, each laid out as the box primitive is (a face's
/// texture spans the face), so a street of buildings is a renderer per material, not per box.
struct BoxMesh {
  ordered positions = ordered::array(), uvs = ordered::array(), indices = ordered::array();
  int count = 0;
  // Lets addBuildings skip a facade that no building drew, rather than write a mesh without
  // vertices.
  bool empty() const { return count == 0; }
  void add(V3 c, V3 size) {
    V3 h{size.x / 2, size.y / 2, size.z / 2};
    const V3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    auto cross = [](V3 a, V3 b) { return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
    // Six faces with four corners of their own, 24 vertices a box. Corners are not shared between
    // faces, so that each face keeps its own flat normal and its full texture.
    for (const V3& n : axes) {
      // The direction in which the texture's v grows: world up on the four walls, so windows stand
      // upright, and X on the top and bottom, where up is the normal itself.
      V3 u = std::abs(n.y) > 0.5 ? V3{1, 0, 0} : V3{0, 1, 0};
      // The sideways direction of the face. For the +Z face it is (0,1,0) x (0,0,1) = (1,0,0), so
      // u grows with X there.
      V3 t = cross(u, n);
      const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};  // (t, u) signs, uv (0,0) (1,0) (1,1) (0,1)
      for (auto& k : corner) {
        // Starts at the face's middle and goes one unit sideways and one along v, with signs, then
        // scales by the half sizes. For a 10 m wide box the x of a +Z corner is -5 or 5 from the
        // centre.
        V3 q{(n.x + k[0] * t.x + k[1] * u.x) * h.x, (n.y + k[0] * t.y + k[1] * u.y) * h.y, (n.z + k[0] * t.z + k[1] * u.z) * h.z};
        for (double v : {c.x + q.x, c.y + q.y, c.z + q.z}) positions.push_back(std::round(v * 100) / 100);
        uvs.push_back(k[0] > 0 ? 1 : 0);
        uvs.push_back(k[1] > 0 ? 1 : 0);
      }
      // Two triangles from corner 0. The loader derives the normals from this winding, so
      // reversing it would turn the faces inwards.
      for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(count + i);
      count += 4;
    }
  }
  /// Without normals: the loader's, from the winding, are the faces' own.
  std::string write(const std::string& path) const {
    ordered j;
    j["positions"] = positions;
    j["uvs"] = uvs;
    j["indices"] = indices;
    out.bytes(path, j.dump() + "\n");
    return path;
  }
};

// --- materials ----------------------------------------------------------------------

std::string material(const std::string& name, const ordered& def) {
  std::string path = "materials/bus/" + name + ".json";
  out.json(path, def);
  return path;
}
std::string lit(const std::string& name, V3 c, const std::string& texture = "") {
  ordered m;
  m["kind"] = "lit";
  m["color"] = col(c.x, c.y, c.z);
  if (!texture.empty()) m["mainTexture"] = texture;
  return material(name, m);
}
std::string unlitMat(const std::string& name, V3 c) {
  ordered m;
  m["kind"] = "unlit";
  m["color"] = col(c.x, c.y, c.z);
  return material(name, m);
}
std::string glow(const std::string& name, V3 c, double intensity) {
  ordered m;
  m["kind"] = "lit";
  m["color"] = col(c.x, c.y, c.z);
  m["colors"] = {{"_EmissionColor", col(c.x, c.y, c.z)}};
  m["floats"] = {{"_Intensity", intensity}};
  return material(name, m);
}
std::string clear(const std::string& name, V3 c, double a, bool softEdges = false) {
  ordered m;
  m["kind"] = "transparent";
  m["color"] = col(c.x, c.y, c.z, a);
  if (softEdges) m["softEdges"] = true;
  return material(name, m);
}
std::string sky(const std::string& name, V3 top, V3 horizon, V3 ground) {
  ordered m;
  m["kind"] = "skybox";
  m["colors"] = {{"_SkyColor", col(top.x, top.y, top.z)},
                 {"_HorizonColor", col(horizon.x, horizon.y, horizon.z)},
                 {"_GroundColor", col(ground.x, ground.y, ground.z)}};
  return material(name, m);
}

/// The shared palette, written once.
struct Palette {
  std::string asphalt, lane, laneYellow, kerb, pavement, grass, sand, track, dirt, roof, glass, tyre, hub, cone, white,
      red, black, barrierRed, coin, trunk, leaves, leavesDark, cactus, rock, pole, lampGlow, skin, bayLine, godRay,
      arrow, mud, flag, sticker, headlight, brakeLight, reverseLight, chrome, seat, dune, shelter, signBlue, signText,
      wood, cloud, particles, skyDay, skyDesert, skyNight, hay, meadow, trail;
  // Picked by index elsewhere: five facades and five car paints match rng.pick(5), and the four
  // shirts match the four passenger templates. Changing a count means changing those places too.
  std::vector<std::string> facades, carPaints, shirts, trousers;
};
Palette pal;

void makePalette() {
  noiseTexture("textures/bus/asphalt.png", {0.34, 0.34, 0.36}, 0.35, 11);
  noiseTexture("textures/bus/grass.png", {0.3, 0.52, 0.22}, 0.5, 12);
  noiseTexture("textures/bus/sand.png", {0.86, 0.72, 0.5}, 0.22, 13, 4);
  noiseTexture("textures/bus/track.png", {0.62, 0.5, 0.36}, 0.4, 14);
  paversTexture("textures/bus/pavers.png");
  const V3 walls[] = {{0.78, 0.72, 0.62}, {0.62, 0.36, 0.3}, {0.85, 0.84, 0.8}, {0.55, 0.6, 0.66}, {0.74, 0.6, 0.42}};
  const V3 frames[] = {{0.45, 0.4, 0.35}, {0.88, 0.85, 0.8}, {0.3, 0.32, 0.36}, {0.9, 0.9, 0.9}, {0.4, 0.28, 0.2}};
  for (int i = 0; i < 5; ++i) {
    std::string tex = "textures/bus/facade_" + std::to_string(i) + ".png";
    facadeTexture(tex, walls[i], frames[i], uint64_t(20 + i));
    pal.facades.push_back(lit("facade_" + std::to_string(i), {1, 1, 1}, tex));
  }
  pal.asphalt = lit("asphalt", {1, 1, 1}, "textures/bus/asphalt.png");
  pal.grass = lit("grass", {1, 1, 1}, "textures/bus/grass.png");
  pal.sand = lit("sand", {1, 1, 1}, "textures/bus/sand.png");
  pal.track = lit("track", {1, 1, 1}, "textures/bus/track.png");
  pal.pavement = lit("pavement", {1, 1, 1}, "textures/bus/pavers.png");
  pal.dune = lit("dune", {0.9, 0.76, 0.54}, "textures/bus/sand.png");
  pal.dirt = lit("dirt", {0.5, 0.38, 0.26});
  // Off-road ground, tiled so that it holds up at the wheels: the meadow every
  // 4 m over a terrain's 200 m, the trail every 6 m along its length.
  trailTexture("textures/bus/trail.png", 15);
  {
    ordered m;
    m["kind"] = "lit";
    m["color"] = col(1, 1, 1);
    m["mainTexture"] = "textures/bus/grass.png";
    m["tiling"] = ordered::array({50, 50});
    pal.meadow = material("meadow", m);
  }
  pal.trail = lit("trail", {1, 1, 1}, "textures/bus/trail.png");
  pal.lane = unlitMat("lane_white", {0.92, 0.92, 0.88});
  pal.laneYellow = unlitMat("lane_yellow", {0.95, 0.78, 0.15});
  pal.bayLine = unlitMat("bay_line", {0.97, 0.97, 0.95});
  pal.kerb = lit("kerb", {0.7, 0.7, 0.68});
  pal.roof = lit("roof", {0.32, 0.31, 0.3});
  pal.glass = lit("bus_glass", {0.12, 0.17, 0.22});
  pal.tyre = lit("tyre", {0.08, 0.08, 0.09});
  pal.hub = lit("hub", {0.72, 0.73, 0.76});
  pal.chrome = lit("chrome", {0.8, 0.8, 0.82});
  pal.cone = lit("cone_orange", {0.98, 0.42, 0.05});
  pal.white = lit("white", {0.93, 0.93, 0.93});
  pal.red = lit("red", {0.8, 0.1, 0.08});
  pal.black = lit("black", {0.07, 0.07, 0.08});
  pal.barrierRed = lit("barrier_red", {0.85, 0.12, 0.1});
  pal.coin = glow("coin_gold", {1.0, 0.78, 0.15}, 0.45);
  pal.trunk = lit("trunk", {0.4, 0.27, 0.16});
  pal.leaves = lit("leaves", {0.22, 0.5, 0.18});
  pal.leavesDark = lit("leaves_dark", {0.14, 0.36, 0.14});
  pal.cactus = lit("cactus", {0.28, 0.5, 0.25});
  pal.rock = lit("rock", {0.55, 0.5, 0.46});
  pal.pole = lit("lamp_pole", {0.25, 0.27, 0.3});
  pal.lampGlow = glow("lamp_glow", {1.0, 0.92, 0.7}, 1.2);
  pal.skin = lit("skin", {0.86, 0.66, 0.5});
  // A column of light that fades out upwards and at its sides, never a bar standing in the sky.
  pal.godRay = clear("god_ray", {1.0, 0.85, 0.2}, 0.5, true);
  pal.arrow = glow("guide_arrow", {0.2, 0.95, 0.35}, 0.9);
  pal.mud = lit("mud", {0.28, 0.2, 0.13});
  pal.flag = lit("flag_default", {0.85, 0.1, 0.1});
  pal.sticker = lit("sticker_default", {0.95, 0.95, 0.95});
  pal.headlight = glow("headlight", {1, 0.97, 0.85}, 1.5);
  pal.brakeLight = glow("brake_light", {1, 0.08, 0.05}, 2.0);
  pal.reverseLight = glow("reverse_light", {1, 1, 1}, 1.5);
  pal.seat = lit("seat", {0.2, 0.25, 0.5});
  pal.shelter = lit("shelter", {0.2, 0.4, 0.6});
  pal.signBlue = glow("sign_blue", {0.1, 0.35, 0.8}, 0.3);
  pal.signText = glow("sign_orange", {1.0, 0.6, 0.1}, 0.8);
  pal.wood = lit("wood", {0.55, 0.4, 0.25});
  pal.hay = lit("hay", {0.85, 0.72, 0.35});
  pal.cloud = lit("cloud", {0.97, 0.97, 1.0});
  {
    ordered m;
    m["kind"] = "particle";
    m["color"] = col(1, 0.9, 0.3);
    m["additive"] = true;
    pal.particles = material("confetti", m);
  }
  const V3 cars[] = {{0.75, 0.1, 0.1}, {0.15, 0.3, 0.7}, {0.9, 0.9, 0.9}, {0.2, 0.2, 0.22}, {0.2, 0.55, 0.35}};
  for (int i = 0; i < 5; ++i) pal.carPaints.push_back(lit("car_paint_" + std::to_string(i), cars[i]));
  const V3 shirts[] = {{0.85, 0.2, 0.2}, {0.2, 0.5, 0.85}, {0.95, 0.8, 0.2}, {0.3, 0.7, 0.4}};
  for (int i = 0; i < 4; ++i) pal.shirts.push_back(lit("shirt_" + std::to_string(i), shirts[i]));
  pal.trousers = {lit("trousers_0", {0.15, 0.18, 0.3}), lit("trousers_1", {0.3, 0.25, 0.2})};
  pal.skyDay = sky("sky_day", {0.25, 0.5, 0.9}, {0.75, 0.85, 0.95}, {0.4, 0.42, 0.4});
  pal.skyDesert = sky("sky_desert", {0.3, 0.55, 0.88}, {0.95, 0.85, 0.7}, {0.7, 0.6, 0.45});
  pal.skyNight = sky("sky_night", {0.01, 0.02, 0.06}, {0.06, 0.08, 0.16}, {0.02, 0.02, 0.03});
}

// --- objects --------------------------------------------------------------------------

ordered object(const std::string& name, V3 pos = {}, V3 euler = {}, V3 scale = {1, 1, 1}) {
  // Position and rotation are written when they are not zero, scale when it is not one, so
  // whatever reads the file has to take a missing key as that default.
  ordered o;
  o["name"] = name;
  if (pos.x != 0 || pos.y != 0 || pos.z != 0) o["position"] = vec(pos);
  if (euler.x != 0 || euler.y != 0 || euler.z != 0) o["rotation"] = vec(euler);
  if (scale.x != 1 || scale.y != 1 || scale.z != 1) o["scale"] = vec(scale);
  return o;
}
ordered& comp(ordered& o, ordered c) {
  // The list is created by the first push, so an object without components has no such key. Order
  // matters to callers that later reach for components[0].
  o["components"].push_back(std::move(c));
  return o;
}
ordered& kid(ordered& parent, ordered c) {
  // The child is taken by value, so changes to the caller's own variable afterwards do not reach
  // the tree: ids and children belong on it before this call, or on the returned reference. That
  // reference points into the parent's array and may dangle once another child is added to the
  // same parent.
  parent["children"].push_back(std::move(c));
  return parent["children"].back();
}
ordered renderer(const std::string& primitive, const std::string& mat, bool shadows = true) {
  ordered c;
  c["type"] = "MeshRenderer";
  c["primitive"] = primitive;
  c["materials"] = {mat};
  if (!shadows) c["castShadows"] = false;
  return c;
}
ordered meshRenderer(const std::string& mesh, const std::string& mat) {
  ordered c;
  c["type"] = "MeshRenderer";
  c["mesh"] = mesh;
  c["materials"] = {mat};
  // Made for ground, road surfaces and painted lines, which lie flat. Buildings reuse it and
  // remove this key.
  c["castShadows"] = false;
  return c;
}
ordered boxCollider(V3 size, V3 center = {}, bool trigger = false) {
  ordered c;
  c["type"] = "BoxCollider";
  c["size"] = vec(size);
  // A centre at the origin and a solid collider are the defaults and are left out.
  if (center.x != 0 || center.y != 0 || center.z != 0) c["center"] = vec(center);
  if (trigger) c["isTrigger"] = true;
  return c;
}
ordered idRef(const std::string& id) { return {{"ref", id}}; }
/// A visible primitive part: unit primitive scaled to `size`.
ordered part(const std::string& name, const std::string& prim, V3 pos, V3 size, const std::string& mat, V3 euler = {},
             bool shadows = true) {
  ordered o = object(name, pos, euler, size);
  comp(o, renderer(prim, mat, shadows));
  return o;
}
/// A part drawn by one of the shared models (content/models), with its own materials.
ordered model(const std::string& name, const std::string& file, V3 pos = {}, V3 euler = {}, V3 scale = {1, 1, 1}) {
  // Without a materials list the model keeps its own. Callers that recolour one set components[0],
  // so the renderer has to stay the first component.
  ordered o = object(name, pos, euler, scale);
  comp(o, {{"type", "MeshRenderer"}, {"mesh", "models/" + file + ".glb"}});
  return o;
}
ordered instance(const std::string& templ, const std::string& name, V3 pos, double yaw = 0) {
  // Holds no components of its own: the named template supplies them, and the instance adds its
  // name, place and turn about Y.
  ordered o;
  o["template"] = templ;
  o["name"] = name;
  if (pos.x != 0 || pos.y != 0 || pos.z != 0) o["position"] = vec(pos);
  if (yaw != 0) o["rotation"] = vec({0, yaw, 0});
  return o;
}
void writeTemplate(const std::string& path, const ordered& root) {
  // The game's template files keep the root under the key "object".
  ordered t;
  t["object"] = root;
  out.json(path, t);
}

}  // namespace levelgen

// --- prop templates -----------------------------------------------------------------

namespace levelgen {

namespace props {
// The paths are shared by makeProps, which writes the templates, and by the level builders, which
// place instances of them, so the two cannot drift apart.
const std::string cone = "templates/bus/props/cone.json";
const std::string barrier = "templates/bus/props/barrier.json";
const std::string coin = "templates/bus/props/coin.json";
const std::string tree = "templates/bus/props/tree.json";
const std::string pine = "templates/bus/props/pine.json";
const std::string cactus = "templates/bus/props/cactus.json";
const std::string rock = "templates/bus/props/rock.json";
const std::string lamp = "templates/bus/props/street_lamp.json";
const std::string lampLit = "templates/bus/props/street_lamp_lit.json";
const std::string shelter = "templates/bus/props/bus_shelter.json";
const std::string particles = "templates/bus/props/win_particles.json";
const std::string bale = "templates/bus/props/hay_bale.json";
// makeProps writes cars 0 to 4 and passengers 0 to 3; another number would name a template that
// does not exist.
std::string car(int i) { return "templates/bus/props/parked_car_" + std::to_string(i) + ".json"; }
std::string passenger(int i) { return "templates/bus/props/passenger_" + std::to_string(i) + ".json"; }
}  // namespace props

/// A cylinder part (primitive 1 wide, 2 high) with diameter d and height h.
ordered cyl(const std::string& name, V3 pos, double d, double h, const std::string& mat, V3 euler = {}) {
  // The primitive is 2 high, so the scale is half the wanted height: a length of 1.6 m gives 0.8.
  return part(name, "Cylinder", pos, {d, h / 2, d}, mat, euler);
}

void makeProps() {
  {
    ordered o = object("Cone");
    // The origin is at the foot, so the collider's centre sits half its height up: 0.75 / 2 =
    // 0.375. The other props that stand on the ground follow the same rule.
    comp(o, boxCollider({0.5, 0.75, 0.5}, {0, 0.375, 0}));
    comp(o, {{"type", "gamelose"}});
    kid(o, model("Cone Model", "traffic_cone", {}, {}, {1.15, 1.04, 1.15}));
    writeTemplate(props::cone, o);
  }
  {
    ordered o = object("Barrier");
    comp(o, boxCollider({2.4, 1.0, 0.4}, {0, 0.5, 0}));
    comp(o, {{"type", "gamelose"}});
    kid(o, model("Barrier Model", "barrier", {}, {}, {1.2, 1.2, 1}));
    writeTemplate(props::barrier, o);
  }
  {
    ordered o = object("Coin", {0, 1.3, 0});
    o["id"] = "coin";
    // A trigger, so the bus passes through it, and larger than the coin itself, so a near miss
    // still counts.
    comp(o, boxCollider({1.6, 1.8, 1.6}, {}, true));
    comp(o, {{"type", "rotaer"}, {"speed", 1}, {"der", vec({0, 140, 0})}, {"coin", idRef("face")}});
    // The reference returned by kid is used to give the id after the child is in place. The
    // component above names "face" before that object exists, which works because references are
    // plain ids.
    ordered& face = kid(o, model("Coin Face", "coin", {}, {}, {1.2, 1.2, 1.2}));
    face["id"] = "face";
    writeTemplate(props::coin, o);
  }
  {
    ordered o = object("Tree");
    comp(o, boxCollider({0.5, 3, 0.5}, {0, 1.5, 0}));
    kid(o, model("Tree Model", "tree_broadleaf"));
    writeTemplate(props::tree, o);
  }
  {
    ordered o = object("Pine");
    comp(o, boxCollider({0.6, 3, 0.6}, {0, 1.5, 0}));
    kid(o, model("Pine Model", "tree_conifer"));
    writeTemplate(props::pine, o);
  }
  {
    ordered o = object("Cactus");
    comp(o, boxCollider({0.6, 3, 0.6}, {0, 1.5, 0}));
    kid(o, model("Cactus Model", "cactus"));
    writeTemplate(props::cactus, o);
  }
  {
    ordered o = object("Rock");
    comp(o, boxCollider({1.8, 1.0, 1.5}, {0, 0.5, 0}));
    kid(o, model("Rock Model", "rock", {}, {0, 20, 0}));
    writeTemplate(props::rock, o);
  }
  {
    ordered o = object("Hay Bale");
    comp(o, boxCollider({1.6, 1.2, 1.2}, {0, 0.6, 0}));
    // Turned 90 degrees about Z the cylinder lies along X: 1.6 m long and 1.2 m thick, resting on
    // the ground with its axis 0.6 m up, as the collider has it.
    kid(o, cyl("Bale", {0, 0.6, 0}, 1.2, 1.6, pal.hay, {0, 0, 90}));
    writeTemplate(props::bale, o);
  }
  // Two templates from one block, the second with a real light. Inside the loop the name lit means
  // this counter and hides the function that makes materials.
  for (int lit = 0; lit < 2; ++lit) {
    ordered o = object("Street Lamp");
    comp(o, boxCollider({0.3, 6, 0.3}, {0, 3, 0}));
    // The model's arm reaches along its +Z; here it reaches along -Z, over the street.
    kid(o, model("Lamp Model", "street_lamp", {}, {0, 180, 0}));
    if (lit) {
      // 1.8 m out along -Z, under the end of the turned arm, so the light falls on the street and
      // not on the post.
      ordered& light = kid(o, object("Lamp Light", {0, 5.3, -1.8}));
      comp(light, {{"type", "Light"}, {"lightType", "Point"}, {"color", col(1, 0.85, 0.6)}, {"intensity", 2.2}, {"range", 16}});
    }
    writeTemplate(lit ? props::lampLit : props::lamp, o);
  }
  {
    ordered o = object("Bus Shelter");
    comp(o, boxCollider({4, 2.6, 1.6}, {0, 1.3, 0}));
    for (double x : {-1.9, 1.9}) kid(o, part("Post", "Box", {x, 1.25, 0.6}, {0.1, 2.5, 0.1}, pal.pole));
    kid(o, part("Roof", "Box", {0, 2.55, 0.1}, {4.2, 0.12, 1.8}, pal.shelter));
    kid(o, part("Back Glass", "Box", {0, 1.35, 0.75}, {3.8, 1.9, 0.05}, pal.glass));
    kid(o, part("Bench", "Box", {0, 0.5, 0.45}, {3, 0.08, 0.45}, pal.wood));
    kid(o, part("Sign Pole", "Box", {2.4, 1.5, -0.4}, {0.08, 3, 0.08}, pal.pole));
    kid(o, part("Sign", "Box", {2.4, 2.9, -0.4}, {0.6, 0.6, 0.06}, pal.signBlue));
    writeTemplate(props::shelter, o);
  }
  {
    ordered o = object("Win Particles", {0, 1.5, 0});
    // One burst of 120 and no steady emission, below the limit of 200. It plays once, fades to a
    // transparent red and asks to be destroyed when it stops.
    comp(o, {{"type", "ParticleSystem"}, {"duration", 1.5}, {"looping", false}, {"startLifetime", 1.6},
             {"startSpeed", 7}, {"startSize", 0.35}, {"endSize", 0.1}, {"startColor", col(1, 0.85, 0.2)},
             {"endColor", col(1, 0.3, 0.2, 0)}, {"gravityModifier", 0.6}, {"burstCount", 120},
             {"emissionRate", 0}, {"maxParticles", 200}, {"shapeAngle", 35}, {"shapeRadius", 1.2},
             {"stopAction", "Destroy"}, {"material", pal.particles}});
    writeTemplate(props::particles, o);
  }
  for (int i = 0; i < 5; ++i) {
    ordered o = object("Parked Car");
    comp(o, boxCollider({1.8, 1.5, 4.2}, {0, 0.75, 0}));
    comp(o, {{"type", "gamelose"}});
    // The shared car model, its paint (the model's first material) per template.
    ordered car = model("Car Model", "parked_car");
    // A list of one replaces the first slot; glass, tyres and the rest keep the model's materials.
    car["components"][0]["materials"] = ordered::array({pal.carPaints[size_t(i)]});
    kid(o, car);
    writeTemplate(props::car(i), o);
  }
  for (int i = 0; i < 4; ++i) {
    ordered o = object("Passenger");
    o["tag"] = "Char";
    // A floating chest volume (no gravity, clear of the ground), so the bus's boarding volume notices it.
    comp(o, {{"type", "SphereCollider"}, {"radius", 0.3}, {"center", vec({0, 1.15, 0})}});
    comp(o, {{"type", "Rigidbody"}, {"mass", 70}, {"useGravity", false}, {"angularDrag", 10}});
    // Without a target these states walk on the spot. addStops overrides them for each placed
    // passenger with the same two states plus the door to walk to.
    comp(o, {{"type", "Animator"},
             {"states", ordered::array({{{"name", "idle"}}, {{"name", "walk"}, {"motion", "Walk"}, {"speed", 1.5}}})}});
    // The shared figure in one renderer (a renderer per limb cost every frame), in this passenger's clothes.
    ordered figure = model("Figure", "passenger");
    // Two slots, shirt then trousers; the skin stays the model's own.
    figure["components"][0]["materials"] = ordered::array({pal.shirts[size_t(i)], pal.trousers[size_t(i % 2)]});
    kid(o, figure);
    writeTemplate(props::passenger(i), o);
  }
}

// --- bus templates ------------------------------------------------------------------

struct BusSpec {
  std::string name;
  V3 paint;  ///< the garage shows the same bus in the same paint
};

/// Rounded to the tool's precision: float designs write as the same short numbers.
double f3(float v) { return r3(double(v)); }
ordered vecOf(mp::Vec3 v) { return vec(V3{v.x, v.y, v.z}); }

/// The bus's wheel colliders from its design: front pair steered, rear pair driven.
ordered busWheel(const mp::vehicles::VehicleDesign& d, size_t axle) {
  ordered w = {{"type", "WheelCollider"}};
  for (const mp::vehicles::WheelField& f : d.wheelFields(axle)) w[f.name] = f3(f.value);
  w["abs"] = d.tyre.abs;
  return w;
}

void makeBus(const BusSpec& b, int index) {
  const mp::vehicles::BusDesign design = mp::vehicles::busDesign();
  const mp::vehicles::VehicleDesign& d = design.vehicle;
  const mp::vehicles::BusDrive& drive = design.drive;
  std::string paint = lit("bus_paint_" + std::to_string(index), b.paint);
  ordered o = object(b.name);
  o["tag"] = "Player";
  comp(o, {{"type", "Rigidbody"}, {"mass", f3(d.mass)}, {"angularDrag", f3(d.angularDrag)}, {"interpolate", true},
           {"automaticCenterOfMass", false}, {"centerOfMass", vecOf(d.centerOfMass)},
           {"automaticInertiaTensor", false}, {"inertiaTensor", vecOf(d.inertia)}, {"dragArea", f3(d.dragArea)}});
  ordered car = {{"type", "CarController"}};
  car["motorTorque"] = f3(drive.motorTorque);
  car["maxPowerKw"] = f3(drive.maxPowerKw);
  car["brakeTorque"] = f3(drive.brakeTorque);
  car["handbrakeTorque"] = f3(drive.handbrakeTorque);
  car["maxSteerAngle"] = f3(drive.maxSteerAngle);
  car["highSpeedSteerFactor"] = f3(drive.highSpeedSteerFactor);
  car["steerRate"] = f3(drive.steerRate);
  car["topSpeedKmh"] = f3(drive.topSpeedKmh);
  car["reverseSpeedKmh"] = f3(drive.reverseSpeedKmh);
  ordered colliders = ordered::array(), meshes = ordered::array();
  for (int i = 0; i < 4; ++i) {
    colliders.push_back(idRef("wheel" + std::to_string(i)));
    meshes.push_back(idRef("wheelmesh" + std::to_string(i)));
  }
  car["wheelColliders"] = colliders;
  car["wheelMeshes"] = meshes;
  car["engineSound"] = idRef("bus");
  car["brakeLights"] = ordered::array({idRef("brakeL"), idRef("brakeR")});
  car["reverseLights"] = ordered::array({idRef("reverse")});
  car["headLights"] = ordered::array({idRef("beams")});
  comp(o, car);
  comp(o, {{"type", "AudioSource"}, {"clip", "sounds/engine_loop.json"}, {"loop", true}, {"volume", 0.45},
           {"playOnAwake", true}});
  o["id"] = "bus";

  ordered& hull = kid(o, object("Body Collider"));
  hull["tag"] = "Player";
  comp(hull, boxCollider({d.bodySize.x, d.bodySize.y, d.bodySize.z}, {d.bodyCenter.x, d.bodyCenter.y, d.bodyCenter.z}));

  // The garage's bus model, fitted to the body collider (2.5 x 2.75 x 11 from 0.475 up): the model is
  // 2.55 wide, 12 long and stands from 0.35 to 3.2.
  {
    constexpr double kModelBottom = 0.35, kModelTop = 3.2;
    const double sy = (3.225 - 0.475) / (kModelTop - kModelBottom);
    ordered body = model("Body Model", "bus_body", {0, 0.475 - kModelBottom * sy, 0}, {}, {2.5 / 2.55, sy, 11.0 / 12.0});
    // Slot 0 is the paint; the other parts keep the model's own materials, as in the garage.
    body["components"][0]["materials"] = ordered::array({paint});
    kid(o, body);
  }
  // The lamps that switch sit just proud of the model's own tail lamps (x 0.98, y 1.1).
  {
    ordered l = part("Brake Light L", "Box", {-0.98, 1.1, -5.52}, {0.24, 0.46, 0.04}, pal.brakeLight, {}, false);
    l["id"] = "brakeL";
    l["active"] = false;
    kid(o, l);
    ordered r = part("Brake Light R", "Box", {0.98, 1.1, -5.52}, {0.24, 0.46, 0.04}, pal.brakeLight, {}, false);
    r["id"] = "brakeR";
    r["active"] = false;
    kid(o, r);
    ordered rv = part("Reverse Light", "Box", {0, 0.98, -5.52}, {0.5, 0.12, 0.04}, pal.reverseLight, {}, false);
    rv["id"] = "reverse";
    rv["active"] = false;
    kid(o, rv);
  }
  {
    ordered beams = object("Head Beams");
    beams["id"] = "beams";
    for (double x : {-0.93, 0.93}) {
      ordered& l = kid(beams, object("Beam", {x, 0.9, 5.6}, {8, 0, 0}));
      comp(l, {{"type", "Light"}, {"lightType", "Spot"}, {"color", col(1, 0.95, 0.85)}, {"intensity", 2.5},
               {"range", 38}, {"spotAngle", 62}});
    }
    kid(o, beams);
  }
  // The customisation points: the flag at the back, a sticker on each side.
  kid(o, part("Flag Pole", "Box", {-0.9, 4.0, -5.2}, {0.05, 1.2, 0.05}, pal.pole));
  // Trailing from the pole at 40 degrees off the bus's axis, as in a crosswind, so the chase view
  // from behind sees its face and not its edge.
  kid(o, part("Back Flag", "Box", {-0.58, 4.28, -5.58}, {0.03, 0.62, 1.0}, pal.flag, {0, -40, 0}, false));
  // Below the windows, between the rear arch and the middle door.
  kid(o, part("rightSticker", "Box", {1.262, 1.15, -1.75}, {0.02, 0.55, 2.6}, pal.sticker, {}, false));
  kid(o, part("leftSticker", "Box", {-1.262, 1.15, -1.75}, {0.02, 0.55, 2.6}, pal.sticker, {}, false));
  // The horn at the front: the HUD puts the horn chosen in the garage on it.
  {
    ordered horn = object("Horn", {0, 1.0, 5.5});
    comp(horn, {{"type", "AudioSource"}, {"clip", "sounds/horn.json"}, {"playOnAwake", false}, {"volume", 0.9},
                {"spatialBlend", 0.5}, {"minDistance", 12}});
    kid(o, horn);
  }
  // Passengers board through the front door's volume.
  {
    // Generous: a bus that stops a little short or askew still takes its passengers.
    ordered door = object("Pickup Door", {2.45, 1.3, 3.6});
    comp(door, boxCollider({2.4, 2.0, 4.6}, {}, true));
    comp(door, {{"type", "Pickup"}});
    kid(o, door);
  }
  for (int i = 0; i < 4; ++i) {
    size_t axle = size_t(i / 2);
    const V3 at{d.axles[axle].x[size_t(i % 2)], d.hardPointY, d.axles[axle].z};
    ordered w = object("Wheel " + std::to_string(i), at);
    w["id"] = "wheel" + std::to_string(i);
    ordered wheel = busWheel(d, axle);
    // Each axle's left wheel carries the anti-roll bar to its right partner.
    if (i % 2 == 0 && d.axles[axle].antiRoll > 0) {
      wheel["antiRollWheel"] = idRef("wheel" + std::to_string(i + 1));
      wheel["antiRollStiffness"] = f3(d.axles[axle].antiRoll);
    }
    comp(w, wheel);
    kid(o, w);
    ordered m = object("Wheel Mesh " + std::to_string(i), {at.x, f3(d.tyre.radius), at.z});
    m["id"] = "wheelmesh" + std::to_string(i);
    double side = at.x < 0 ? -1 : 1;
    // The shared wheel (outer face on its +X), drawn a little outboard so it stands clear of the body's side.
    kid(m, model("Wheel Model", "bus_wheel", {side * 0.16, 0, 0}, {0, side < 0 ? 180.0 : 0.0, 0}));
    kid(o, m);
  }
  writeTemplate("templates/bus/" + b.name + ".json", o);
}

}  // namespace levelgen

// --- level descriptions ---------------------------------------------------------------

namespace levelgen {

struct Gate {
  double at = 0;   ///< metres along the route
  double gap = 6;  ///< metres between the cones
};
struct Stop {
  double at = 0;  ///< metres along the route where the bus's front stops
  int people = 2;
};
struct LevelDesc {
  std::string theme;  ///< city, desert, offroad
  std::vector<V2> route;
  double road = 11;   ///< road width, metres
  double bay = 5.6;   ///< parking bay width, metres
  std::vector<Gate> gates;
  std::vector<double> barriers;  ///< metres along the route of each boom barrier, which lifts for the bus
  int coins = 3;
  int parked = 0;
  std::vector<Stop> stops;
  double time = 60;
  double rough = 0;   ///< off-road: height of the ground's ripples, metres
  double hills = 4;   ///< off-road: height of the hills, metres
};
struct SceneDesc {
  std::string scene, manager;
  bool reward = true;
  bool nightCycle = false;
  std::string nextScene;  ///< where the demo goes after this scene
  std::vector<LevelDesc> levels;
};

/// Farthest a route point, a gate or a stop may lie from the origin, metres.
constexpr double kMaxReach = 5000;
/// Most route points, gates and stops a level may have.
constexpr size_t kMaxPoints = 64;

/// An [a, b] pair of a list (a route point, a gate, a stop), each number in its range.
std::pair<double, double> pairOf(const Json& p, double lo0, double hi0, double lo1, double hi1, const std::string& at) {
  if (!p.is_array() || p.size() != 2) throw std::runtime_error(at + ": expected [a, b]");
  return {tools::number(p[0], lo0, hi0, at + "/0"), tools::number(p[1], lo1, hi1, at + "/1")};
}

LevelDesc readLevel(const Json& j, const std::string& where) {
  if (!j.is_object()) throw std::runtime_error(where + ": expected a level object");
  LevelDesc l;
  l.theme = j.value("theme", "city");
  if (l.theme != "city" && l.theme != "desert" && l.theme != "offroad")
    throw std::runtime_error(where + "/theme: \"" + l.theme + "\" is not city, desert or offroad");
  if (!j.contains("route") || !j["route"].is_array() || j["route"].size() < 2)
    throw std::runtime_error(where + "/route: expected at least two [x, z] points");
  (void)tools::list(j, "route", 2, kMaxPoints, where);
  for (size_t i = 0; i < j["route"].size(); ++i) {
    const Json& p = j["route"][i];
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      throw std::runtime_error(where + "/route/" + std::to_string(i) + ": expected [x, z]");
    auto [x, z] = pairOf(p, -kMaxReach, kMaxReach, -kMaxReach, kMaxReach, where + "/route/" + std::to_string(i));
    l.route.push_back({x, z});
  }
  for (size_t i = 1; i < l.route.size(); ++i)
    if (len(l.route[i] - l.route[i - 1]) < 8)
      throw std::runtime_error(where + "/route/" + std::to_string(i) + ": legs must be at least 8 m long");
  if (l.theme != "offroad")
    for (size_t i = 1; i < l.route.size(); ++i) {
      V2 d = l.route[i] - l.route[i - 1];
      if (std::abs(d.x) > 1e-6 && std::abs(d.z) > 1e-6)
        throw std::runtime_error(where + "/route/" + std::to_string(i) + ": streets run along X or Z");
    }
  if (len(l.route.back() - l.route[l.route.size() - 2]) < 20)
    throw std::runtime_error(where + "/route: the last leg (into the bay) must be at least 20 m");
  // Ranges well around what a level needs; beyond them a tool run allocates gigabytes or builds nothing drivable.
  l.road = tools::number(j, "road", l.road, 4, 30, where);
  l.bay = tools::number(j, "bay", l.bay, 0, 20, where);
  if (l.bay < 3.4) throw std::runtime_error(where + "/bay: a bay narrower than 3.4 m does not fit a bus");
  l.coins = tools::count(j, "coins", l.coins, 0, 50, where);
  l.parked = tools::count(j, "parked", l.parked, 0, 50, where);
  l.time = tools::number(j, "time", l.time, 1, 3600, where);
  l.rough = tools::number(j, "rough", l.rough, 0, 5, where);
  l.hills = tools::number(j, "hills", l.hills, 0, 50, where);
  if (j.contains("gates")) {
    const Json& gates = tools::list(j, "gates", 0, kMaxPoints, where);
    for (size_t i = 0; i < gates.size(); ++i) {
      auto [at, gap] = pairOf(gates[i], 0, kMaxReach, 3, 50, where + "/gates/" + std::to_string(i));
      l.gates.push_back({at, gap});
    }
  }
  if (j.contains("barriers")) {
    const Json& barriers = tools::list(j, "barriers", 0, kMaxPoints, where);
    for (size_t i = 0; i < barriers.size(); ++i)
      l.barriers.push_back(tools::number(barriers[i], 0, kMaxReach, where + "/barriers/" + std::to_string(i)));
  }
  if (j.contains("stops")) {
    const Json& stops = tools::list(j, "stops", 0, kMaxPoints, where);
    for (size_t i = 0; i < stops.size(); ++i) {
      const std::string at = where + "/stops/" + std::to_string(i);
      (void)pairOf(stops[i], 0, kMaxReach, 0, 20, at);
      l.stops.push_back({stops[i][0].get<double>(), tools::count(stops[i][1], 0, 20, at + "/1")});
    }
  }
  return l;
}

// --- a route ---------------------------------------------------------------------------

struct Route {
  std::vector<V2> p;
  std::vector<double> cum;  ///< metres from the start to each point
  // Needs at least two points. The running sums make a distance along the route the common
  // coordinate for gates, stops, coins and lamps: (0,0), (0,40), (30,40) gives 0, 40 and 70.
  explicit Route(std::vector<V2> pts) : p(std::move(pts)) {
    cum.push_back(0);
    for (size_t i = 1; i < p.size(); ++i) cum.push_back(cum.back() + len(p[i] - p[i - 1]));
  }
  double length() const { return cum.back(); }
  size_t segments() const { return p.size() - 1; }
  V2 dir(size_t i) const { return unit(p[i + 1] - p[i]); }
  double segLen(size_t i) const { return cum[i + 1] - cum[i]; }
  /// Point, direction and leg at `d` metres along.
  V2 at(double d, V2* direction = nullptr, size_t* leg = nullptr) const {
    // Distances before the start or past the end give the end points, so callers need not check.
    d = std::clamp(d, 0.0, length());
    size_t i = 0;
    while (i + 1 < segments() && cum[i + 1] < d) ++i;
    if (direction) *direction = dir(i);
    if (leg) *leg = i;
    // In the route (0,0), (0,40), (30,40), 50 m lies on the second leg, 10 m in, at (10, 40).
    // Exactly 40 still belongs to the first leg, so at a corner the direction is that of arrival.
    return p[i] + dir(i) * (d - cum[i]);
  }
  /// Distance from q to the route, and the distance along it of the nearest point.
  double distance(V2 q, double* along = nullptr) const {
    double best = 1e18, bestS = 0;
    for (size_t i = 0; i < segments(); ++i) {
      V2 d = dir(i);
      // The nearest point on a leg: q is projected onto its direction and the result held between
      // the leg's ends.
      double t = std::clamp(dot(q - p[i], d), 0.0, segLen(i));
      double dd = len(q - (p[i] + d * t));
      // On a tie the earlier leg wins, as at a corner, where both legs are equally near.
      if (dd < best) best = dd, bestS = cum[i] + t;
    }
    if (along) *along = bestS;
    return best;
  }
};

/// Metres behind the start and past the last point that the street goes on.
constexpr double kRunIn = 18, kRunOut = 14;
/// The bus: half its length, and where its door is in its own axes.
constexpr double kHalfBus = 5.5;
// 0.6 m outside the body's side, which is at 1.25.
const V2 kDoor = {1.85, 3.75};  // (right, forward)

/// An axis-aligned rectangle on the ground.
struct Box2 {
  double x0, z0, x1, z1;
  // Rectangles that merely touch do not overlap.
  bool overlaps(const Box2& o) const { return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1; }
};

// --- what every level has: gates, coins, the bay, passenger stops ---------------------

struct LevelBuild {
  // What the builders of one level share. They read the description and the route, hang objects
  // under root and fill the lists for LevelRoute. Positions are in the level's own axes except
  // where a field says world.
  int index = 0;
  std::string id;      ///< id prefix within the scene file
  std::string files;   ///< stem of the level's own generated files: scene and level
  V3 origin;           ///< world position of the level root
  const LevelDesc* d = nullptr;
  // A short placeholder, so that the route is valid until buildLevel puts the real one in.
  Route route{{{0, 0}, {0, 1}}};
  ordered root;
  std::function<double(V2)> ground = [](V2) { return 0.0; };  ///< ground height, level axes
  std::vector<std::string> stopIds;
  std::vector<V3> waypoints;  ///< world
  // One entry per waypoint; -1 leaves the speed to the driver.
  std::vector<double> speeds;
  // Indices into waypoints, not distances.
  std::vector<int> stopAt;
  ordered nightLamps = ordered::array();  ///< off-road: lamps for the night map (world)
  ordered dayProps = ordered::array();
};

// Puts a point on the ground. Off-road this gives the right height only after addOffroad has
// replaced the flat ground function.
V3 at3(const LevelBuild& b, V2 q, double lift = 0) { return {q.x, b.ground(q) + lift, q.z}; }

void addGates(LevelBuild& b) {
  int n = 0;
  for (const Gate& g : b.d->gates) {
    V2 dir;
    V2 c = b.route.at(g.at, &dir);
    V2 r = rightOf(dir);
    for (double along : {-1.2, 1.2})
      for (double side : {-1.0, 1.0}) {
        // Four cones, two on each side, 1.2 m before and after the gate. The extra 0.25 is half a
        // cone's collider, so the clear width equals the gap: for 6 m the centres are at 3.25 and
        // the inner faces at 3.
        V2 q = c + dir * along + r * (side * (g.gap / 2 + 0.25));
        kid(b.root, instance(props::cone, "Gate Cone " + std::to_string(n++), at3(b, q)));
      }
  }
}

/// A boom across the road on a post at the kerb. The boom and its trigger, which
/// reaches a bus length back down the road, are one object that the trigger's
/// animController hides as the bus comes up, so the way opens; the post stays.
void addBarriers(LevelBuild& b) {
  int n = 0;
  for (double s : b.d->barriers) {
    V2 dir;
    V2 c = b.route.at(s, &dir);
    V2 r = rightOf(dir);
    double yaw = yawOf(dir), half = b.d->road / 2;
    ordered post = object("Barrier Post " + std::to_string(n), at3(b, c + r * (half - 0.4)), {0, yaw, 0});
    kid(post, part("Post", "Box", {0, 0.6, 0}, {0.36, 1.2, 0.36}, pal.pole));
    kid(post, part("Housing", "Box", {0, 1.1, 0}, {0.5, 0.3, 0.5}, pal.laneYellow));
    kid(b.root, post);
    ordered gate = object("Barrier " + std::to_string(n), at3(b, c), {0, yaw, 0});
    comp(gate, boxCollider({b.d->road, 3, 2 * kHalfBus}, {0, 1.5, -kHalfBus}, true));
    comp(gate, {{"type", "animController"}});
    // Red and white stripes along the boom, from the post across the road.
    const int stripes = std::max(3, int(std::round((2 * half - 0.8) / 1.2)));
    const double piece = (2 * half - 0.8) / stripes;
    for (int i = 0; i < stripes; ++i)
      kid(gate, part("Boom", "Box", {half - 0.4 - piece * (i + 0.5), 1.1, 0}, {piece, 0.16, 0.16}, i % 2 ? pal.white : pal.barrierRed));
    kid(b.root, gate);
    ++n;
  }
}

void addCoins(LevelBuild& b) {
  double span = b.route.length() - 30;
  for (int i = 0; i < b.d->coins; ++i) {
    // Coins sit in the middle of equal shares of the route, leaving out the first 20 m and the
    // last 10. On 150 m with three coins the share is 40 m, and they come at 40, 80 and 120.
    double s = 20 + span * (i + 0.5) / std::max(1, b.d->coins);
    // Keep coins off the passenger stops, where the bus stands.
    for (const Stop& st : b.d->stops)
      if (std::abs(s - (st.at - kHalfBus)) < 9) s += 10;
    V2 q = b.route.at(s);
    // Lifted by 1.3 m, since the instance's position replaces the one in the template.
    ordered c = instance(props::coin, "Coin " + std::to_string(i), at3(b, q, 1.3));
    kid(b.root, c);
  }
}

/// The parking bay at the end of the route, with its goal, cones, barriers and sign.
void addBay(LevelBuild& b) {
  const Route& R = b.route;
  V2 e = R.p.back();
  V2 d = R.dir(R.segments() - 1);
  V2 r = rightOf(d);
  double yaw = yawOf(d);
  double w = b.d->bay;
  // Placed on the route's last point and turned along the last leg. The children are laid out in
  // its axes, so the bay is the same whichever way the street runs.
  ordered goal = object("Goal", at3(b, e), {0, yaw, 0});
  goal["id"] = b.id + "goal";
  // Takes right, forward, up and returns them in x, y, z order.
  auto local = [&](double right, double fwd, double lift) { return V3{right, lift, fwd}; };
  // Painted lines: two sides and the back.
  for (double s : {-1.0, 1.0}) kid(goal, part("Bay Line", "Box", local(s * w / 2, 0, 0.03), {0.15, 0.02, 13.5}, pal.bayLine, {}, false));
  kid(goal, part("Bay Line Back", "Box", local(0, 6.75, 0.03), {w + 0.15, 0.02, 0.15}, pal.bayLine, {}, false));
  kid(goal, part("Bay Mark", "Box", local(0, 4.2, 0.03), {w - 1.0, 0.02, 1.6}, pal.laneYellow, {}, false));
  // Cones along the sides and a barrier across the back.
  int n = 0;
  for (double f : {-5.0, -2.0, 1.0, 4.0})
    for (double s : {-1.0, 1.0}) kid(goal, instance(props::cone, "Bay Cone " + std::to_string(n++), local(s * (w / 2 + 0.5), f, 0)));
  // Enough 2.4 m barriers to reach past the cones on both sides. A 5.6 m bay gives 7 / 2.4,
  // rounded up to 3, placed at -2.4, 0 and 2.4.
  int pieces = int(std::ceil((w + 1.4) / 2.4));
  for (int i = 0; i < pieces; ++i) {
    double x = (i - (pieces - 1) / 2.0) * 2.4;
    kid(goal, instance(props::barrier, "Bay Barrier " + std::to_string(i), local(x, 8.0, 0)));
  }
  // The volume spans 3.3 to 5.3 m forward. The bus's front is 5.5 m ahead of its middle, so it
  // gets there when the middle is 2.2 m short of the bay's centre: the bus has to be nearly all
  // the way in.
  ordered trigger = object("Goal Trigger", local(0, 4.3, 1.5));
  comp(trigger, boxCollider({std::max(1.0, w - 0.6), 3, 2}, {}, true));
  comp(trigger, {{"type", "GameWin"}});
  kid(goal, trigger);
  // A sponsor board the goal takes down when the level starts.
  ordered brand = object("Brand_3B", local(w / 2 + 2.5, 9, 0));
  kid(brand, part("Board", "Box", {0, 2.6, 0}, {3.2, 1.6, 0.12}, pal.signBlue));
  kid(brand, part("Post", "Box", {0, 1.0, 0}, {0.12, 2.0, 0.12}, pal.pole));
  kid(goal, brand);
  // A parking sign that stays.
  ordered sign = object("Parking Sign", local(-(w / 2 + 1.6), 6.5, 0));
  kid(sign, part("Post", "Box", {0, 1.2, 0}, {0.1, 2.4, 0.1}, pal.pole));
  kid(sign, part("Plate", "Box", {0, 2.5, 0}, {0.8, 0.8, 0.06}, pal.signBlue));
  kid(sign, part("P", "Box", {0, 2.5, -0.04}, {0.16, 0.55, 0.02}, pal.white, {}, false));
  kid(sign, part("P Top", "Box", {0.14, 2.68, -0.04}, {0.3, 0.16, 0.02}, pal.white, {}, false));
  // Attached last, because kid stores a copy and later additions to goal would be lost.
  kid(b.root, goal);
  (void)r;
}

/// Passenger stops: a trigger across the lane, a marker, a shelter and the waiting passengers.
void addStops(LevelBuild& b, bool shelter) {
  int k = 0;
  for (const Stop& st : b.d->stops) {
    V2 dir;
    V2 front = b.route.at(st.at, &dir);
    V2 r = rightOf(dir);
    double yaw = yawOf(dir);
    std::string id = b.id + "stop" + std::to_string(k);
    // Stops are given by where the front halts, so the middle is half a bus further back. For a
    // stop at 60 m on a street along +Z the middle is at 54.5 and the door at (1.85, 58.25).
    V2 centre = front - dir * kHalfBus;  // where the bus stands
    V2 door = centre + dir * kDoor.z + r * kDoor.x;
    // 1.2 m deep and centred 0.6 m past the front, so the volume begins exactly where the front
    // should halt and spans the whole road.
    ordered stop = object("Passenger Stop " + std::to_string(k), at3(b, front + dir * 0.6, 1.5), {0, yaw, 0});
    stop["id"] = id;
    comp(stop, boxCollider({b.d->road, 3, 1.2}, {}, true));
    ordered anims = ordered::array();
    // The passengers are made further down; their ids are built from the same pieces there, and
    // the two have to stay equal.
    for (int p = 0; p < st.people; ++p) anims.push_back(idRef(id + "p" + std::to_string(p)));
    comp(stop, {{"type", "CahrAnim"}, {"anims", anims}, {"godRay", idRef(id + "ray")}});
    // The cylinder primitive is 2 high, so 6 makes it 12 m. With the stop at 1.5 and the ray 4.5
    // above it, it stands from the ground up to 12 m.
    ordered ray = part("God Ray", "Cylinder", {0, 4.5, 0}, {3.2, 6, 3.2}, pal.godRay, {}, false);
    ray["id"] = id + "ray";
    kid(stop, ray);
    kid(b.root, stop);
    // An empty object beside the bus's door; the passengers' walk state takes it as the target.
    ordered spot = object("Door Spot " + std::to_string(k), at3(b, door));
    spot["id"] = id + "door";
    kid(b.root, spot);
    // Metres from the centre line to where people wait, 1.4 m behind the road's edge: 6.9 for an
    // 11 m road.
    double kerb = b.d->road / 2 + 1.4;
    // Along the kerb, its back to the street and clear of the passengers in front of it:
    // a passenger body inside its solid block is thrown off the way to the door.
    if (shelter) kid(b.root, instance(props::shelter, "Bus Shelter", at3(b, door + r * (kerb + 1.5 - kDoor.x)), yaw + 90));
    for (int p = 0; p < st.people; ++p) {
      // The door is already kDoor.x to the right, so that much is taken off again. People stand
      // 1.1 m apart, centred on the door: three are at -1.1, 0 and 1.1. Odd ones stand 0.3 m
      // further back, so the row is not ruler straight.
      V2 q = door + r * (kerb - kDoor.x + 0.3 * (p % 2)) + dir * (1.1 * (p - (st.people - 1) / 2.0));
      // A turn of -90 from the street's direction makes them face the road from its right side.
      // The four looks are handed out in turn, starting one later at each stop.
      ordered person = instance(props::passenger((k + p) % 4), "Passenger", at3(b, q), yaw - 90);
      person["id"] = id + "p" + std::to_string(p);
      // Replaces the template's whole list of states, so idle and the walk's motion and speed are
      // repeated here beside the new target.
      person["fields"]["Animator"]["states"] =
          ordered::array({{{"name", "idle"}},
                          {{"name", "walk"}, {"motion", "Walk"}, {"speed", 1.5},
                           {"target", idRef(id + "door")}}});
      kid(b.root, person);
    }
    b.stopIds.push_back(id);
    ++k;
  }
}

/// The driver's route: the corners, with the passenger stops put in where the bus stands.
void planRoute(LevelBuild& b) {
  const Route& R = b.route;
  struct Mark {
    double s;
    bool stop;
  };
  std::vector<Mark> marks;
  // Starts at 1: the bus already stands on the first point. The route's end is included and
  // becomes the last waypoint.
  for (size_t i = 1; i < R.p.size(); ++i) marks.push_back({R.cum[i], false});
  // The 0.1 m carries the front just into the stop's trigger, which begins where the front should
  // halt.
  for (const Stop& st : b.d->stops) marks.push_back({st.at - kHalfBus + 0.1, true});
  // Corners and stops are collected separately, and the driver needs them in order of distance.
  std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& c) { return a.s < c.s; });
  for (const Mark& m : marks) {
    V2 q = R.at(m.s);
    // World coordinates, unlike the objects under the level's root, so the origin is added here.
    b.waypoints.push_back({b.origin.x + q.x, b.origin.y + b.ground(q), b.origin.z + q.z});
    bool last = &m == &marks.back();
    // Slow into the bay; the rest at the driver's cruise.
    b.speeds.push_back(-1);
    if (m.stop) b.stopAt.push_back(int(b.waypoints.size() - 1));
    // The last waypoint is the bay.
    if (last) b.speeds.back() = 3;
  }
  // The leg into the bay is driven slowly from its start.
  for (size_t i = 0; i + 1 < b.waypoints.size(); ++i)
    if (i + 2 == b.waypoints.size()) b.speeds[i] = 4;
  // Hairpins (more than 100 degrees) are taken at a crawl from the waypoint before them.
  for (size_t c = 1; c + 1 < R.p.size(); ++c) {
    // 0 for straight on and 180 for turning back. An ordinary right-angled street corner gives 90
    // and keeps the cruising speed.
    double turn = std::acos(std::clamp(dot(R.dir(c - 1), R.dir(c)), -1.0, 1.0)) * 180 / M_PI;
    if (turn <= 100) continue;
    // Finds the corner's own place among the sorted marks, which differs from c once stops lie
    // before it. The margin of 1 cm keeps the corner from counting as a mark before itself.
    size_t k = 0;
    for (size_t m = 0; m < marks.size(); ++m)
      if (marks[m].s < R.cum[c] - 0.01) k = m + 1;
    // Waypoint k is the corner; the leg into it starts at k - 1.
    // (The driver reads the limit where it looks ahead, so both legs are slowed.)
    for (size_t leg : {k - 1, k})
      if (k >= 1 && leg < b.speeds.size()) b.speeds[leg] = b.speeds[leg] < 0 ? 4.5 : std::min(b.speeds[leg], 4.5);
  }
}

}  // namespace levelgen

// --- the city and the desert: streets from parts --------------------------------------

namespace levelgen {

/// How far along leg i a strip at `offset` (centre, metres right of the centre line
/// when side > 0) of width `width` runs: inner corners stop short, outer ones reach round.
void stripExtent(const Route& R, size_t i, double side, double offset, double width, double& t0, double& t1) {
  // Sets where the strip begins and ends along the leg, so that strips of neighbouring legs meet
  // at the corner edge to edge, without a gap or an overlap.
  t0 = 0;
  t1 = R.segLen(i);
  // The first leg starts behind the route and the last one goes on past it, so the street does not
  // end under the bus or at the bay.
  if (i == 0) t0 = -kRunIn;
  if (i + 1 == R.segments()) t1 += kRunOut;
  // The side towards which the street turns: 1 (right) when cross2 is negative, -1 otherwise.
  auto innerSide = [&](size_t a) { return cross2(R.dir(a), R.dir(a + 1)) < 0 ? 1.0 : -1.0; };
  // For a pavement 7.4 m out and 3.2 m wide, the inner strip stops 7.4 - 1.6 = 5.8 m before the
  // corner and the outer one runs 7.4 + 1.6 = 9 m beyond it.
  if (i + 1 < R.segments()) t1 += side == innerSide(i) ? -(offset - width / 2) : offset + width / 2;
  // The other half of the joint: after the same corner the inner strip starts at 9 m and the outer
  // one 5.8 m before it. A road in the middle (offset 0) reaches half its width over the corner
  // from both legs.
  if (i > 0) t0 += side == innerSide(i - 1) ? offset + width / 2 : -(offset - width / 2);
}

/// A flat strip along leg i: tiled quad (or a raised box) `lift` above the ground.
ordered strip(const Route& R, size_t i, double side, double offset, double width, double lift, double height,
              const std::string& mat, const std::string& name, double tile = 0) {
  double t0, t1;
  stripExtent(R, i, side, offset, width, t0, t1);
  V2 d = R.dir(i);
  V2 c = R.p[i] + d * ((t0 + t1) / 2) + rightOf(d) * (side * offset);
  double length = t1 - t0;
  // With a tile size the strip is a flat quad whose texture repeats about once per `tile` metres:
  // 11 m of asphalt at 5 m is 2.2, rounded to 2. Without one it is a box standing on `lift`.
  if (tile > 0) {
    ordered o = object(name, {c.x, lift, c.z}, {0, yawOf(d), 0}, {width, 1, length});
    comp(o, meshRenderer(tileMesh(int(std::round(width / tile)), int(std::round(length / tile))), mat));
    return o;
  }
  return part(name, "Box", {c.x, lift + height / 2, c.z}, {width, height, length}, mat, {0, yawOf(d), 0}, false);
}

/// Corridors the streets take (with their pavements), for keeping scenery off them.
std::vector<Box2> corridors(const Route& R, double halfWidth) {
  // A list of its own; inside this function it hides the global output.
  std::vector<Box2> out;
  for (size_t i = 0; i < R.segments(); ++i) {
    // Legs are lengthened by half the width at corners, so the corner square is covered too, and
    // the street's two ends get some room beyond the run-in and the run-out.
    double t0 = i == 0 ? -kRunIn - 2 : -halfWidth, t1 = R.segLen(i) + (i + 1 == R.segments() ? kRunOut + 8 : halfWidth);
    V2 d = R.dir(i);
    V2 a = R.p[i] + d * t0, c = R.p[i] + d * t1;
    V2 r = rightOf(d) * halfWidth;
    // The smallest and largest of the four corners. That equals the corridor because street legs
    // run along X or Z.
    out.push_back({std::min({a.x + r.x, a.x - r.x, c.x + r.x, c.x - r.x}), std::min({a.z + r.z, a.z - r.z, c.z + r.z, c.z - r.z}),
                   std::max({a.x + r.x, a.x - r.x, c.x + r.x, c.x - r.x}), std::max({a.z + r.z, a.z - r.z, c.z + r.z, c.z - r.z})});
  }
  return out;
}
// True for an empty list as well.
bool clearOf(const Box2& b, const std::vector<Box2>& list) {
  for (auto& o : list)
    if (b.overlaps(o)) return false;
  return true;
}

void addGround(LevelBuild& b, const std::string& mat, double tile) {
  V2 lo = b.route.p[0], hi = lo;
  for (V2 q : b.route.p) lo = {std::min(lo.x, q.x), std::min(lo.z, q.z)}, hi = {std::max(hi.x, q.x), std::max(hi.z, q.z)};
  V2 c = (lo + hi) * 0.5;
  // The longer side of the route's bounds plus 320, so the ground goes on for at least 160 m past
  // the route on each side.
  double size = std::max(hi.x - lo.x, hi.z - lo.z) + 320;
  ordered g = object("Ground", {c.x, 0, c.z});
  // 1 m thick with its top at height 0, the level the streets are laid on.
  comp(g, boxCollider({size, 1, size}, {0, -0.5, 0}));
  // The scale is on a child, so the collider's size stays in plain metres.
  ordered& s = kid(g, object("Surface", {}, {}, {size, 1, size}));
  comp(s, meshRenderer(tileMesh(int(size / tile), int(size / tile)), mat));
  kid(b.root, g);
}

void addStreets(LevelBuild& b, bool city) {
  const Route& R = b.route;
  double w = b.d->road;
  FlatMarks marks;  // painted lines: one renderer for the level, not one per dash
  for (size_t i = 0; i < R.segments(); ++i) {
    // The road lies 2 cm above the ground, the edge lines at 3.5 cm and the dashes at 4. Surfaces
    // at the same height would flicker through one another.
    kid(b.root, strip(R, i, 1, 0, w, 0.02, 0, city ? pal.asphalt : pal.track, "Road", city ? 5 : 6));
    // The desert track ends here: no lines, kerbs or pavements.
    if (!city) continue;
    for (double s : {-1.0, 1.0}) {
      double t0, t1;
      stripExtent(R, i, s, w / 2 - 0.45, 0.15, t0, t1);
      V2 d = R.dir(i);
      // The edge lines use stripExtent like the kerb, so they close at the corners too.
      marks.add(R.p[i] + d * ((t0 + t1) / 2) + rightOf(d) * (s * (w / 2 - 0.45)), d, 0.15, t1 - t0, 0.035);
      kid(b.root, strip(R, i, s, w / 2 + 0.15, 0.3, 0, 0.16, pal.kerb, "Kerb"));
      kid(b.root, strip(R, i, s, w / 2 + 1.9, 3.2, 0.14, 0, pal.pavement, "Pavement", 2));
    }
    // Dashes down the middle, clear of the corners.
    V2 d = R.dir(i);
    double t0 = i == 0 ? -kRunIn : w / 2 + 1, t1 = R.segLen(i) - (i + 1 == R.segments() ? 8 : w / 2 + 1);
    // A 3 m dash every 6 m. Between two corners of an 11 m road a 60 m leg has room from 6.5 to
    // 53.5, so the centres go from 8 to 50.
    for (double t = t0 + 1.5; t + 1.5 < t1; t += 6) {
      V2 c = R.p[i] + d * t;
      marks.add(c, d, 0.15, 3, 0.04);
    }
  }
  if (city) {
    ordered lines = object("Lane Marks");
    comp(lines, meshRenderer(marks.write("meshes/bus/lanes_" + b.files + ".json"), pal.lane));
    kid(b.root, lines);
  }
  // A barrier across the street behind the start.
  V2 d0 = R.dir(0), r0 = rightOf(d0);
  // Enough pieces to span the road: 11 / 2.4 rounds up to 5, centred on it, a metre inside the end
  // of the run-in.
  int pieces = int(std::ceil(w / 2.4));
  for (int k = 0; k < pieces; ++k) {
    V2 q = R.p[0] - d0 * (kRunIn - 1) + r0 * ((k - (pieces - 1) / 2.0) * 2.4);
    kid(b.root, instance(props::barrier, "Street End", at3(b, q), yawOf(d0)));
  }
}

void addBuildings(LevelBuild& b, Rng& rng) {
  const Route& R = b.route;
  double w = b.d->road;
  std::vector<Box2> keep = corridors(R, w / 2 + 3.6);
  std::vector<Box2> placed;
  // Walls by facade, roofs and roof units: a renderer each for the level, not per building.
  std::vector<BoxMesh> walls(pal.facades.size());
  BoxMesh roofs, units;
  int n = 0;
  // A block where it keeps clear of the streets and of the blocks placed so far.
  auto place = [&](V2 c, double sx, double sz, double height, const std::string& name) {
    Box2 box{c.x - sx / 2, c.z - sz / 2, c.x + sx / 2, c.z + sz / 2};
    if (!clearOf(box, keep) || !clearOf(box, placed)) return false;
    placed.push_back({box.x0 - 1, box.z0 - 1, box.x1 + 1, box.z1 + 1});
    ordered o = object(name + std::to_string(n++), {c.x, 0, c.z});
    comp(o, boxCollider({sx, height, sz}, {0, height / 2, 0}));
    walls[size_t(rng.pick(5))].add({c.x, height / 2, c.z}, {sx, height, sz});
    roofs.add({c.x, height + 0.15, c.z}, {sx + 0.3, 0.3, sz + 0.3});
    kid(b.root, o);
    return true;
  };
  for (size_t i = 0; i < R.segments(); ++i) {
    V2 d = R.dir(i);
    for (double side : {-1.0, 1.0}) {
      double t = (i == 0 ? -kRunIn : 0) + rng.range(0, 4);
      double end = R.segLen(i) + (i + 1 == R.segments() ? kRunOut + 10 : 0);
      while (t < end) {
        double width = rng.range(9, 17), depth = rng.range(9, 15), height = rng.range(7, 26);
        double off = w / 2 + 3.6 + 0.8 + depth / 2;
        V2 c = R.p[i] + d * (t + width / 2) + rightOf(d) * (side * off);
        bool alongX = std::abs(d.x) > 0.5;
        double sx = alongX ? width : depth, sz = alongX ? depth : width;
        if (place(c, sx, sz, height, "Building ") && rng.uniform() < 0.5) {
          double ux = rng.range(-sx / 4, sx / 4);
          double uz = rng.range(-sz / 4, sz / 4);
          units.add({c.x + ux, height + 0.9, c.z + uz}, {2.4, 1.2, 2.0});
        }
        t += width + rng.range(2, 7);
      }
    }
  }
  // Past the street's ends and behind its rows the town goes on: two rings of
  // taller blocks around the level, so every horizon is a skyline, not a bare
  // plane. They join the street's meshes, so they cost no extra renderer.
  V2 lo = R.p[0] - R.dir(0) * kRunIn, hi = lo;
  V2 last = R.p.back() + R.dir(R.segments() - 1) * kRunOut;
  for (V2 q : R.p) lo = {std::min(lo.x, q.x), std::min(lo.z, q.z)}, hi = {std::max(hi.x, q.x), std::max(hi.z, q.z)};
  lo = {std::min(lo.x, last.x), std::min(lo.z, last.z)}, hi = {std::max(hi.x, last.x), std::max(hi.z, last.z)};
  for (int ring = 0; ring < 2; ++ring) {
    double margin = ring == 0 ? 42 : 78;
    double x0 = lo.x - margin, z0 = lo.z - margin, x1 = hi.x + margin, z1 = hi.z + margin;
    const V2 corners[5] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}, {x0, z0}};
    for (int e = 0; e < 4; ++e) {
      V2 a = corners[e], d = unit(corners[e + 1] - a);
      double edge = len(corners[e + 1] - a);
      for (double t = rng.range(0, 6); t < edge;) {
        double width = rng.range(12, 22), depth = rng.range(12, 18);
        double height = ring == 0 ? rng.range(16, 40) : rng.range(26, 62);
        V2 c = a + d * (t + width / 2);
        bool alongX = std::abs(d.x) > 0.5;
        place(c, alongX ? width : depth, alongX ? depth : width, height, "Skyline ");
        t += width + rng.range(1, 4);
      }
    }
  }
  ordered blocks = object("Building Faces");
  auto drawn = [&](const BoxMesh& m, const std::string& name, const std::string& mat) {
    if (m.empty()) return;
    ordered r = object(name);
    comp(r, meshRenderer(m.write("meshes/bus/" + b.files + "_" + name + ".json"), mat));
    r["components"][0].erase("castShadows");  // buildings cast shadows across the street
    kid(blocks, r);
  };
  for (size_t f = 0; f < walls.size(); ++f) drawn(walls[f], "walls" + std::to_string(f), pal.facades[f]);
  drawn(roofs, "roofs", pal.roof);
  drawn(units, "roof_units", pal.kerb);
  kid(b.root, blocks);
}

/// Trees and lamps along the pavements, and parked cars along the kerb.
void addStreetFurniture(LevelBuild& b, Rng& rng, const std::string& lampTemplate) {
  const Route& R = b.route;
  double w = b.d->road;
  int n = 0;
  for (size_t i = 0; i < R.segments(); ++i) {
    V2 d = R.dir(i);
    // Between corners, trees and lamps keep 5 m off the crossing road's edge. The first leg starts
    // 4 m inside the run-in, and the last one goes on to 4 m before the end of the run-out.
    double t0 = (i == 0 ? -kRunIn + 4 : w / 2 + 5), t1 = R.segLen(i) - (i + 1 == R.segments() ? -kRunOut + 4 : w / 2 + 5);
    int k = 0;
    // Sides alternate and kinds change every two places: lamp left, lamp right, tree left, tree
    // right. k also counts the places skipped at stops, so the pattern does not shift after one.
    for (double t = t0; t < t1; t += 13, ++k) {
      double side = (k % 2) ? 1 : -1;
      // Nothing in the passengers' way to the door.
      bool atStop = false;
      // Measured from where the bus's door stands, which is 5.5 m back from the stop and 3.75 m
      // forward again.
      for (auto& st : b.d->stops) atStop |= std::abs(R.cum[i] + t - (st.at - kHalfBus + kDoor.z)) < 9;
      if (atStop) continue;
      V2 q = R.p[i] + d * t + rightOf(d) * (side * (w / 2 + 1.0));
      // The lamp's arm reaches along its -Z. Turning +Z away from the street therefore brings the
      // arm over the road on either side.
      if (k % 4 < 2) kid(b.root, instance(lampTemplate, "Street Lamp", at3(b, q), yawOf(rightOf(d) * side)));
      else kid(b.root, instance(props::tree, "Tree", at3(b, R.p[i] + d * t + rightOf(d) * (side * (w / 2 + 2.6))), rng.range(0, 360)));
      ++n;
    }
  }
  // Parked cars against the kerb on the longest legs, off the stops, gates and the bay.
  int parked = 0;
  for (size_t i = 0; i < R.segments() && parked < b.d->parked; ++i) {
    V2 d = R.dir(i);
    double side = (i % 2) ? -1 : 1;
    // Clear of the corners, where a long bus swings wide.
    for (double t = (i == 0 ? 8 : w / 2 + 22); t + w / 2 + 22 < R.segLen(i) && parked < b.d->parked; t += 11) {
      double s = R.cum[i] + t;
      // The last 24 m belong to the bay and the way into it.
      bool busy = s > R.length() - 24;
      for (auto& g : b.d->gates) busy |= std::abs(g.at - s) < 8;
      // A longer stretch before the stop than after it, as the bus pulls in from there.
      for (auto& st : b.d->stops) busy |= s > st.at - 16 && s < st.at + 6;
      if (busy) continue;
      // A car is 1.8 m wide, so on an 11 m road its centre is at 4.25 and its outer side at 5.15,
      // 0.35 m from the kerb. Cars on the left face the other way.
      V2 q = R.p[i] + d * t + rightOf(d) * (side * (w / 2 - 1.25));
      kid(b.root, instance(props::car(rng.pick(5)), "Parked Car", at3(b, q), yawOf(d) + (side < 0 ? 180 : 0)));
      ++parked;
      // Added to the loop's 11 m, so cars stand at least 14 m apart, while a busy place is
      // followed by another try after 11.
      t += 3;
    }
  }
  (void)n;
}

void addDesert(LevelBuild& b, Rng& rng) {
  const Route& R = b.route;
  double w = b.d->road;
  // Edge stones mark the track.
  for (size_t i = 0; i < R.segments(); ++i) {
    V2 d = R.dir(i);
    double t0, t1;
    for (double s : {-1.0, 1.0}) {
      stripExtent(R, i, s, w / 2 + 0.6, 0.4, t0, t1);
      // Stones every 7 m, each turned a little by chance. They are drawn boxes without colliders.
      for (double t = t0 + 2; t < t1 - 1; t += 7) {
        V2 q = R.p[i] + d * t + rightOf(d) * (s * (w / 2 + 0.6));
        kid(b.root, part("Edge Stone", "Box", {q.x, 0.12, q.z}, {0.4, 0.25, 0.5}, pal.white, {0, rng.range(0, 40), 0}));
      }
    }
  }
  std::vector<Box2> keep = corridors(R, w / 2 + 6);
  // A wider corridor for the dunes, which are tens of metres across.
  std::vector<Box2> bigKeep = corridors(R, w / 2 + 22);
  V2 lo = R.p[0], hi = lo;
  for (V2 q : R.p) lo = {std::min(lo.x, q.x), std::min(lo.z, q.z)}, hi = {std::max(hi.x, q.x), std::max(hi.z, q.z)};
  // Dunes: long, low sand hills around the play area.
  for (int k = 0, placed = 0; k < 200 && placed < 26; ++k) {
    V2 q = {rng.range(lo.x - 140, hi.x + 140), rng.range(lo.z - 140, hi.z + 140)};
    double sx = rng.range(24, 60), sz = rng.range(16, 40), h = rng.range(4, 11);
    Box2 box{q.x - sx / 2, q.z - sz / 2, q.x + sx / 2, q.z + sz / 2};
    if (!clearOf(box, bigKeep)) continue;
    // A flattened ball sunk into the ground by 0.35 h: for h = 10 its half height is 10 and the
    // top shows at 6.5 m.
    kid(b.root, part("Dune", "Sphere", {q.x, -h * 0.35, q.z}, {sx, h * 2, sz}, pal.dune, {0, rng.range(0, 180), 0}));
    ++placed;
  }
  for (int k = 0, placed = 0; k < 300 && placed < 40; ++k) {
    V2 q = {rng.range(lo.x - 60, hi.x + 60), rng.range(lo.z - 60, hi.z + 60)};
    // A 3 m square stands for the plant or rock in the test against the streets.
    Box2 box{q.x - 1.5, q.z - 1.5, q.x + 1.5, q.z + 1.5};
    if (!clearOf(box, keep)) continue;
    bool cactus = rng.uniform() < 0.5;
    kid(b.root, instance(cactus ? props::cactus : props::rock, cactus ? "Cactus" : "Rock", {q.x, 0, q.z}, rng.range(0, 360)));
    ++placed;
  }
}

}  // namespace levelgen

// --- off-road: a height field with a trail ---------------------------------------------

namespace levelgen {

constexpr int kTerrainSamples = 81;
constexpr double kTerrainCell = 2.5;
constexpr double kTerrainBase = 12;  ///< metres added so every height is above 0

struct Terrain {
  V2 corner;  ///< level axes
  // Row by row along Z, with X running fastest: sample (i, j) is at j * 81 + i.
  std::vector<double> h;
  double at(V2 q) const {
    // Held below 80, so the sample one further on still exists. Points outside the field get the
    // height at its edge.
    double fx = std::clamp((q.x - corner.x) / kTerrainCell, 0.0, kTerrainSamples - 1.001);
    double fz = std::clamp((q.z - corner.z) / kTerrainCell, 0.0, kTerrainSamples - 1.001);
    int x = int(fx), z = int(fz);
    double u = fx - x, v = fz - z;
    auto H = [&](int i, int j) { return h[size_t(j * kTerrainSamples + i)]; };
    // Blends the four samples round the point, first along X and then along Z, so the height has
    // no steps between samples.
    return (H(x, z) * (1 - u) + H(x + 1, z) * u) * (1 - v) + (H(x, z + 1) * (1 - u) + H(x + 1, z + 1) * u) * v;
  }
};

double smoothstep(double a, double b, double x) {
  // 0 up to a, 1 from b on, with an eased rise between; a and b must differ.
  double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

void addOffroad(LevelBuild& b, Rng& rng) {
  const Route& R = b.route;
  const LevelDesc& d = *b.d;
  double seed = b.index * 1.7;
  auto hill = [&](V2 q) {
    return d.hills * (0.55 * std::sin(q.x / 23 + seed) * std::cos(q.z / 29 - seed) + 0.3 * std::sin((q.x + q.z) / 17 + 2 * seed) +
                      0.15 * std::cos((q.x - q.z) / 9 + seed));
  };
  // The trail's own profile: the hills smoothed along it, grades held to 5 %, flat at both ends.
  int samples = int(R.length()) + 1;
  std::vector<double> raw(static_cast<size_t>(samples)), prof(static_cast<size_t>(samples));
  for (int s = 0; s < samples; ++s) raw[size_t(s)] = hill(R.at(s));
  for (int s = 0; s < samples; ++s) {
    double sum = 0;
    int n = 0;
    for (int k = s - 20; k <= s + 20; ++k) sum += raw[size_t(std::clamp(k, 0, samples - 1))], ++n;
    prof[size_t(s)] = sum / n;
  }
  for (int s = 1; s < samples; ++s) prof[size_t(s)] = std::clamp(prof[size_t(s)], prof[size_t(s - 1)] - 0.05, prof[size_t(s - 1)] + 0.05);
  int flatEnd = std::max(0, samples - 28);
  for (int s = flatEnd; s < samples; ++s) prof[size_t(s)] = prof[size_t(flatEnd)];
  auto profile = [&](double s) {
    int i = std::clamp(int(s), 0, samples - 1);
    double base = prof[size_t(i)];
    // Ripples: the rough ground, fading in after the start and out before the bay.
    double fade = smoothstep(10, 25, s) * (1 - smoothstep(R.length() - 40, R.length() - 28, s));
    for (const Stop& st : d.stops) fade *= smoothstep(10, 18, std::abs(s - (st.at - kHalfBus)));
    // Steepest ripple slope: 0.36 x rough (10 % at 0.3 m), on top of the trail's grade.
    return base + fade * d.rough * 0.5 * (std::sin(s * 2 * M_PI / 12) + 0.6 * std::sin(s * 2 * M_PI / 19 + 1));
  };

  V2 lo = R.p[0], hi = lo;
  for (V2 q : R.p) lo = {std::min(lo.x, q.x), std::min(lo.z, q.z)}, hi = {std::max(hi.x, q.x), std::max(hi.z, q.z)};
  double side = kTerrainCell * (kTerrainSamples - 1);
  auto T = std::make_shared<Terrain>();
  T->corner = (lo + hi) * 0.5 - V2{side / 2, side / 2};
  T->h.resize(size_t(kTerrainSamples * kTerrainSamples));
  for (int z = 0; z < kTerrainSamples; ++z)
    for (int x = 0; x < kTerrainSamples; ++x) {
      V2 q = T->corner + V2{x * kTerrainCell, z * kTerrainCell};
      double s;
      double dist = R.distance(q, &s);
      double t = smoothstep(7, 17, dist);
      // The land rises towards the edges, so the world does not end in a cliff.
      double edge = smoothstep(side / 2 - 40, side / 2, std::max(std::abs(q.x - (lo.x + hi.x) / 2), std::abs(q.z - (lo.z + hi.z) / 2)));
      T->h[size_t(z * kTerrainSamples + x)] = kTerrainBase + profile(s) * (1 - t) + hill(q) * t + edge * 10;
    }
  b.ground = [T](V2 q) { return T->at(q); };

  ordered ground = object("Terrain", {T->corner.x, 0, T->corner.z});
  ordered hs = ordered::array();
  for (double v : T->h) hs.push_back(r3(v));
  comp(ground, {{"type", "TerrainSurface"}, {"resolution", kTerrainSamples}, {"cellSize", kTerrainCell}, {"heights", hs},
                {"material", pal.meadow}});
  kid(b.root, ground);

  // The trail: a ribbon on the ground per leg, its texture running along it.
  // Legs overlap at the corners, each a little higher than the last, so the
  // overlap never fights.
  ordered tp = ordered::array(), tuv = ordered::array(), ti = ordered::array();
  int count = 0;
  constexpr int kAcross = 6;
  for (size_t i = 0; i < R.segments(); ++i) {
    V2 dir = R.dir(i), right = rightOf(dir);
    double t0 = i == 0 ? -14 : -kTrailWidth / 2, t1 = R.segLen(i) + (i + 1 == R.segments() ? 8 : kTrailWidth / 2);
    int steps = std::max(1, int(std::ceil((t1 - t0) / 1.5)));
    double lift = 0.05 + 0.01 * double(i % 4);
    for (int a = 0; a <= steps; ++a) {
      double t = t0 + (t1 - t0) * a / steps;
      for (int k = 0; k <= kAcross; ++k) {
        V2 q = R.p[i] + dir * t + right * ((double(k) / kAcross - 0.5) * kTrailWidth);
        for (double v : {q.x - T->corner.x, T->at(q) + lift, q.z - T->corner.z}) tp.push_back(r3(v));
        tuv.push_back(r3(double(k) / kAcross));
        tuv.push_back(r3((R.cum[i] + t) / 6));
      }
    }
    for (int a = 0; a < steps; ++a)
      for (int k = 0; k < kAcross; ++k) {
        int v00 = count + a * (kAcross + 1) + k, v10 = v00 + 1, v01 = v00 + kAcross + 1, v11 = v01 + 1;
        for (int v : {v00, v11, v10, v00, v01, v11}) ti.push_back(v);
      }
    count += (steps + 1) * (kAcross + 1);
  }
  {
    ordered j;
    j["positions"] = tp;
    j["uvs"] = tuv;
    j["indices"] = ti;
    std::string path = "meshes/bus/" + b.files + "_trail.json";
    out.bytes(path, j.dump() + "\n");
    ordered trail = object("Trail", {T->corner.x, 0, T->corner.z});
    comp(trail, meshRenderer(path, pal.trail));
    kid(b.root, trail);
  }

  // Woods away from the trail, a few rocks and bales near it.
  for (int k = 0, placed = 0; k < 500 && placed < 70; ++k) {
    V2 q = {rng.range(T->corner.x + 8, T->corner.x + side - 8), rng.range(T->corner.z + 8, T->corner.z + side - 8)};
    double dist = R.distance(q);
    if (dist < 13) continue;
    bool pine = rng.uniform() < 0.55;
    kid(b.root, instance(pine ? props::pine : props::tree, pine ? "Pine" : "Tree", at3(b, q, -0.2), rng.range(0, 360)));
    ++placed;
  }
  for (int k = 0, placed = 0; k < 200 && placed < 14; ++k) {
    V2 q = {rng.range(lo.x - 20, hi.x + 20), rng.range(lo.z - 20, hi.z + 20)};
    double dist = R.distance(q);
    if (dist < 8.5 || dist > 16) continue;
    bool bale = rng.uniform() < 0.3;
    kid(b.root, instance(bale ? props::bale : props::rock, bale ? "Hay Bale" : "Rock", at3(b, q, -0.1), rng.range(0, 360)));
    ++placed;
  }
  // Lamps along the trail for the night; clouds for the day.
  int k = 0;
  for (double s = 12; s < R.length(); s += 38, ++k) {
    V2 dir;
    V2 q = R.at(s, &dir);
    double sd = k % 2 ? 1 : -1;
    // Off the corners, where a bus cuts in.
    bool corner = false;
    for (size_t c = 1; c + 1 < R.p.size(); ++c) corner |= std::abs(s - R.cum[c]) < 14;
    if (corner) continue;
    V2 p = q + rightOf(dir) * (sd * 8.5);
    V3 l = at3(b, p);
    b.nightLamps.push_back(instance(props::lampLit, "Trail Lamp", {b.origin.x + l.x, l.y, b.origin.z + l.z}, yawOf(rightOf(dir) * sd)));
  }
  // The cloud bank over the level, spread to cover the trail and 80 m around it.
  double span = std::max(hi.x - lo.x, hi.z - lo.z) + 160;
  double stretch = std::clamp(span / 300, 0.8, 1.6);
  ordered clouds = object("Clouds", {b.origin.x + (lo.x + hi.x) / 2, 0, b.origin.z + (lo.z + hi.z) / 2},
                          {0, rng.range(0, 360), 0}, {stretch, 1, stretch});
  comp(clouds, {{"type", "MeshRenderer"}, {"mesh", cloudBank()}, {"materials", ordered::array({pal.cloud})},
                {"castShadows", false}});
  b.dayProps.push_back(clouds);
}

}  // namespace levelgen

// --- the HUD ------------------------------------------------------------------------------

namespace levelgen {

ordered rect(V3 anchor, double px, double py, double w, double h, double pivotX = 0.5, double pivotY = 0.5) {
  // anchor.x, anchor.y: the anchor point as fractions of the parent.
  return {{"type", "RectTransform"},
          {"anchorMin", ordered::array({anchor.x, anchor.y})},
          {"anchorMax", ordered::array({anchor.x, anchor.y})},
          {"pivot", ordered::array({pivotX, pivotY})},
          {"anchoredPosition", ordered::array({px, py})},
          {"sizeDelta", ordered::array({w, h})}};
}
ordered stretch() {
  return {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
}
/// Where `o` goes while the screen is taller than wide (`rt` as from rect or stretch),
/// drawn `scale` times larger; a stretched element still covers its parent.
void portrait(ordered& o, ordered rt, double scale = 1) {
  rt["type"] = "PortraitPlacement";
  if (scale != 1) rt["scale"] = scale;
  comp(o, std::move(rt));
}
// Upright the canvas is 1280 units wide: the HUD is drawn this much larger there, so
// a 720-pixel-wide phone shows it at touch size, and what no longer fits moves.
constexpr double kPortraitScale = 1.6;

ordered image(ordered colour, const std::string& sprite = "") {
  ordered c = {{"type", "Image"}, {"color", colour}};
  if (!sprite.empty()) c["sprite"] = sprite;
  return c;
}
ordered label(const std::string& text, int size, ordered colour = col(1, 1, 1)) {
  ordered o = object("Text");
  comp(o, stretch());
  comp(o, {{"type", "Text"}, {"text", text}, {"fontSize", size}, {"alignment", "MiddleCenter"}, {"color", colour},
           {"raycastTarget", false}});
  return o;
}
ordered button(const std::string& name, V3 anchor, double x, double y, double w, double h, const std::string& text,
               const std::string& target, const std::string& call, ordered colour = col(0.1, 0.16, 0.28, 0.88),
               int fontSize = 26) {
  ordered o = object(name);
  comp(o, rect(anchor, x, y, w, h));
  comp(o, image(colour));
  comp(o, {{"type", "Button"}, {"normalColor", col(1, 1, 1)}, {"pressedColor", col(0.7, 0.7, 0.7)},
           {"onClick", ordered::array({{{"target", idRef(target)}, {"call", call}}})}});
  if (!text.empty()) kid(o, label(text, fontSize));
  return o;
}
/// A hold-to-act touch control: an image with an event trigger.
ordered holdControl(const std::string& name, const std::string& id, V3 anchor, double x, double y, double w, double h,
                    const std::string& sprite, ordered colour, double rotation = 0) {
  ordered o = object(name, {}, {0, 0, rotation});
  o["id"] = id;
  comp(o, rect(anchor, x, y, w, h));
  comp(o, image(colour, sprite));
  comp(o, {{"type", "EventTrigger"}});
  return o;
}
ordered panel(const std::string& name, const std::string& id, const std::string& title, ordered colour) {
  ordered o = object(name);
  o["id"] = id;
  o["active"] = false;
  comp(o, stretch());
  comp(o, image(std::move(colour)));
  ordered t = object("Title");
  comp(t, rect({0.5, 0.5}, 0, 110, 900, 110));
  comp(t, {{"type", "Text"}, {"text", title}, {"fontSize", 64}, {"alignment", "MiddleCenter"}, {"color", col(1, 1, 1)},
           {"raycastTarget", false}});
  portrait(t, rect({0.5, 0.5}, 0, 110, 760, 110));
  kid(o, t);
  portrait(o, stretch(), kPortraitScale);
  return o;
}

/// The lines under a panel's title that the HUD fills (level, coins, reason).
ordered info(const std::string& id, ordered colour) {
  ordered o = object("Info");
  o["id"] = id;
  comp(o, rect({0.5, 0.5}, 0, 20, 900, 80));
  comp(o, {{"type", "Text"}, {"text", ""}, {"fontSize", 30}, {"alignment", "MiddleCenter"}, {"color", std::move(colour)},
           {"raycastTarget", false}});
  portrait(o, rect({0.5, 0.5}, 0, 20, 760, 80));
  return o;
}

ordered makeHud(bool reward) {
  const std::string ui = "textures/bus/ui_";
  ordered c = object("Canvas");
  c["id"] = "hud";
  comp(c, {{"type", "RectTransform"}});
  comp(c, {{"type", "Canvas"}, {"scaleMode", "ScaleWithScreenSize"}, {"referenceResolution", {1280, 720}},
           {"matchWidthOrHeight", 0.5}, {"screenMatchMode", "Expand"}});
  comp(c, {{"type", "AudioSource"}, {"playOnAwake", false}});
  comp(c, {{"type", "UIManager"},
           {"loadingPanel", idRef("loading")},
           {"timerPanel", idRef("timerPanel")},
           {"timerText", idRef("timerText")},
           {"steeringImage", idRef("steering")},
           {"winParticals", props::particles},
           {"winSound", "sounds/win.json"},
           {"coinSound", "sounds/coin.json"},
           {"canGiveReward", reward},
           {"pausedPanel", idRef("paused")},
           {"winPanel", idRef("win")},
           {"losePanel", idRef("lose")},
           {"levelText", idRef("levelLabel")},
           {"coinsText", idRef("coinsText")},
           {"winInfoText", idRef("winInfo")},
           {"loseInfoText", idRef("loseInfo")},
           {"controlButtons", ordered::array({idRef("control0"), idRef("control1"), idRef("control2"), idRef("control3")})},
           {"startHint", idRef("startHint")}});
  comp(c, {{"type", "MobileControls"},
           {"arrowControls", idRef("arrows")},
           {"pedalControls", idRef("pedals")},
           {"wheelControls", idRef("wheelControls")},
           {"joystickControls", idRef("joystickControls")},
           {"gyroHint", idRef("gyroHint")},
           {"steerLeft", idRef("left")},
           {"steerRight", idRef("right")},
           {"gasPedal", idRef("gas")},
           {"brakePedal", idRef("brake")},
           {"handbrakeButton", idRef("handbrake")},
           {"steeringWheel", idRef("steering")},
           {"joystick", idRef("stick")}});
  ordered dark = col(0.06, 0.09, 0.15, 0.75);
  // Upright, in canvas units: a first row as sideways, drawn larger; the control types
  // and the countdown in a second row, the start hint under them.
  const double up = kPortraitScale;
  const auto topRow = [&](ordered o, double x, double w, double h) {
    portrait(o, rect({0, 1}, x * up, -55 * up, w, h), up);
    return o;
  };
  kid(c, topRow(button("Pause Button", {0, 1}, 60, -55, 80, 80, "II", "hud", "PausedButtonClick", dark, 34), 60, 80, 80));
  kid(c, topRow(button("View Button", {0, 1}, 170, -55, 110, 80, "VIEW", "camera", "NextView", dark, 24), 170, 110, 80));
  {
    ordered t = object("Timer Panel");
    t["id"] = "timerPanel";
    comp(t, rect({0.5, 1}, 0, -50, 200, 70));
    comp(t, image(dark));
    portrait(t, rect({1, 1}, -120 * up, -140 * up, 200, 70), up);
    ordered txt = object("Timer Text");
    txt["id"] = "timerText";
    comp(txt, stretch());
    comp(txt, {{"type", "Text"}, {"text", ""}, {"fontSize", 42}, {"alignment", "MiddleCenter"}, {"color", col(1, 0.95, 0.6)},
               {"raycastTarget", false}});
    kid(t, txt);
    kid(c, t);
  }
  const char* types[] = {"ARROWS", "TILT", "WHEEL", "STICK"};
  const char* ops[] = {"ArrowButtonClick", "GyroButtonClick", "SteeringButtonClick", "JoyStickButtonClick"};
  for (int k = 0; k < 4; ++k) {
    ordered b = button(std::string(types[k]) + " Button", {1, 1}, -70 - (3 - k) * 118, -50, 110, 54, types[k], "hud", ops[k], dark, 20);
    b["id"] = "control" + std::to_string(k);
    portrait(b, rect({0, 1}, (75 + 118 * k) * kPortraitScale, -140 * kPortraitScale, 110, 54), kPortraitScale);
    // Shown on the control type in use.
    ordered mark = object("chosen");
    mark["active"] = false;
    comp(mark, rect({0.5, 0}, 0, 4, 90, 5));
    comp(mark, image(col(1, 0.82, 0.3)));
    kid(b, mark);
    kid(c, b);
  }
  {
    // The level within its mode and the coin total, top left beside the buttons;
    // they end left of 540, where the centred countdown starts on the narrowest screen.
    ordered lv = object("Level Text");
    lv["id"] = "levelText";
    comp(lv, rect({0, 1}, 315, -55, 150, 60));
    comp(lv, image(dark));
    lv = topRow(std::move(lv), 315, 150, 60);
    kid(lv, label("", 28));
    lv["children"][0]["id"] = "levelLabel";
    kid(c, lv);
    ordered coins = object("Coins");
    comp(coins, rect({0, 1}, 465, -55, 130, 60));
    comp(coins, image(dark));
    coins = topRow(std::move(coins), 465, 130, 60);
    ordered ct = label("0", 28, col(1, 0.85, 0.3));
    ct["id"] = "coinsText";
    kid(coins, ct);
    kid(c, coins);
  }

  {
    // Which obstacles end a level: the course's cones, barriers and parked cars; scenery does not.
    ordered h = object("Start Hint");
    h["id"] = "startHint";
    comp(h, rect({0.5, 1}, 0, -130, 760, 50));
    comp(h, image(dark));
    portrait(h, rect({0.5, 1}, 0, -215 * up, 760, 50), up);
    kid(h, label("Cones, barriers and parked cars end the level", 26, col(1, 0.85, 0.3)));
    kid(c, h);
  }
  ordered controls = object("Controls");
  comp(controls, stretch());
  {
    ordered g = object("Arrow Controls");
    g["id"] = "arrows";
    comp(g, stretch());
    kid(g, holdControl("Steer Left", "left", {0, 0}, 110, 120, 150, 150, ui + "arrow.png", col(1, 1, 1, 0.8), 180));
    kid(g, holdControl("Steer Right", "right", {0, 0}, 290, 120, 150, 150, ui + "arrow.png", col(1, 1, 1, 0.8)));
    kid(controls, g);
  }
  {
    ordered g = object("Wheel Controls");
    g["id"] = "wheelControls";
    comp(g, stretch());
    ordered w = object("Steering Wheel");
    w["id"] = "steering";
    comp(w, rect({0, 0}, 190, 180, 280, 280));
    comp(w, image(col(1, 1, 1, 0.95), "textures/bus/steering_wheel.png"));
    comp(w, {{"type", "TouchSteeringWheel"}, {"maxAngle", 270}, {"returnSpeed", 540}});
    kid(g, w);
    kid(controls, g);
  }
  {
    ordered g = object("Joystick Controls");
    g["id"] = "joystickControls";
    comp(g, stretch());
    ordered s = object("Stick");
    s["id"] = "stick";
    comp(s, rect({0, 0}, 180, 170, 230, 230));
    comp(s, image(col(1, 1, 1, 0.6), ui + "ring.png"));
    comp(s, {{"type", "TouchJoystick"}, {"knob", idRef("knob")}, {"radius", 80}});
    ordered k = object("Knob");
    k["id"] = "knob";
    comp(k, rect({0.5, 0.5}, 0, 0, 100, 100));
    comp(k, image(col(1, 1, 1, 0.9), ui + "circle.png"));
    kid(s, k);
    kid(g, s);
    kid(controls, g);
  }
  {
    ordered g = object("Gyro Hint");
    g["id"] = "gyroHint";
    comp(g, rect({0, 0}, 200, 90, 360, 60));
    comp(g, {{"type", "Text"}, {"text", "Tilt to steer"}, {"fontSize", 30}, {"alignment", "MiddleCenter"},
             {"color", col(1, 1, 1, 0.9)}, {"raycastTarget", false}});
    kid(controls, g);
  }
  {
    ordered g = object("Pedal Controls");
    g["id"] = "pedals";
    comp(g, stretch());
    kid(g, holdControl("Brake Pedal", "brake", {1, 0}, -290, 120, 110, 150, ui + "pedal.png", col(1, 0.55, 0.5, 0.9)));
    kid(g, holdControl("Gas Pedal", "gas", {1, 0}, -120, 140, 120, 190, ui + "pedal.png", col(0.6, 1, 0.6, 0.9)));
    ordered hb = holdControl("Handbrake", "handbrake", {1, 0}, -440, 95, 100, 100, ui + "circle.png", col(0.9, 0.3, 0.2, 0.85));
    // Upright the arrows reach this far right: above the brake instead.
    portrait(hb, rect({1, 0}, -290, 290, 100, 100));
    kid(hb, label("P", 40));
    kid(g, hb);
    kid(controls, g);
  }
  {
    // Above the pedals, in reach of the right thumb whatever the control type.
    ordered horn = button("Horn Button", {1, 0}, -120, 330, 110, 110, "", "hud", "HornButtonClick", col(1, 0.78, 0.2, 0.9));
    horn["components"][1]["sprite"] = ui + "circle.png";
    kid(horn, label("HORN", 24, col(0.1, 0.08, 0.02)));
    kid(controls, horn);
  }
  portrait(controls, stretch(), up);
  kid(c, controls);

  ordered dim = col(0.02, 0.04, 0.08, 0.72);
  {
    ordered p = panel("Paused Panel", "paused", "PAUSED", dim);
    kid(p, button("Resume", {0.5, 0.5}, 0, -10, 300, 80, "RESUME", "hud", "ResumeButtonClick", col(0.15, 0.55, 0.3, 0.95), 32));
    kid(p, button("Restart", {0.5, 0.5}, -170, -110, 300, 80, "RESTART", "hud", "RestartButtonClick"));
    kid(p, button("Home", {0.5, 0.5}, 170, -110, 300, 80, "HOME", "hud", "HomeButtonClick"));
    kid(c, p);
  }
  {
    ordered p = panel("Win Panel", "win", "LEVEL COMPLETE", dim);
    kid(p, info("winInfo", col(1, 0.85, 0.3)));
    kid(p, button("Next", {0.5, 0.5}, 0, -70, 300, 80, "NEXT", "hud", "NextButtonClick", col(0.15, 0.55, 0.3, 0.95), 32));
    kid(p, button("Restart", {0.5, 0.5}, -170, -170, 300, 80, "RESTART", "hud", "RestartButtonClick"));
    kid(p, button("Home", {0.5, 0.5}, 170, -170, 300, 80, "HOME", "hud", "HomeButtonClick"));
    kid(c, p);
  }
  {
    ordered p = panel("Lose Panel", "lose", "LEVEL FAILED", col(0.15, 0.02, 0.02, 0.75));
    kid(p, info("loseInfo", col(1, 0.75, 0.65)));
    kid(p, button("Restart", {0.5, 0.5}, -170, -90, 300, 80, "RESTART", "hud", "RestartButtonClick", col(0.6, 0.2, 0.1, 0.95), 32));
    kid(p, button("Home", {0.5, 0.5}, 170, -90, 300, 80, "HOME", "hud", "HomeButtonClick"));
    kid(c, p);
  }
  {
    ordered p = panel("Loading Panel", "loading", "LOADING...", col(0.02, 0.03, 0.06, 0.95));
    kid(c, p);
  }
  return c;
}

void makeSprites() {
  // The names have to match the prefix and endings used in makeHud. An inner radius of 0 makes the
  // full disc, 0.82 the ring.
  circleSprite("textures/bus/ui_circle.png", 0.0, {1, 1, 1}, 1);
  circleSprite("textures/bus/ui_ring.png", 0.82, {1, 1, 1}, 1);
  arrowSprite("textures/bus/ui_arrow.png");
  pedalSprite("textures/bus/ui_pedal.png");
  steeringWheelSprite("textures/bus/steering_wheel.png");
}

}  // namespace levelgen

// --- scenes -------------------------------------------------------------------------------

namespace levelgen {

constexpr double kLevelSpacing = 1000;  ///< metres between level roots, so each has the world to itself

/// Seconds a careful driver needs: the route at 6 m/s, plus the stops and the parking.
double estimatedDrive(const LevelDesc& l) { return Route(l.route).length() / 6.0 + 10.0 * double(l.stops.size()) + 8; }

/// The star thresholds of a level, from what makes it hard: a par time from its
/// length at a steady pace, each gate threaded, each stop and its passengers and
/// the final parking, then slack for two and three stars. The timer variant's
/// countdown caps them, so three stars always leave time on the clock.
ordered levelStars(const LevelDesc& d) {
  const double pace = d.theme == "offroad" ? 5.0 : 6.5;  // m/s a careful driver holds
  double par = Route(d.route).length() / pace + 4.0 * double(d.gates.size()) + 10.0;  // 10 s to park or pull up
  for (const Stop& st : d.stops) par += 5.0 + 1.5 * st.people;
  if (d.theme == "offroad") par += 2.0 * d.rough + 0.2 * d.hills;
  const double three = std::min(par * 1.25, d.time * 0.6);
  const double two = std::max(three, std::min(par * 1.8, d.time * 0.85));
  auto tenth = [](double v) { return std::round(v * 10) / 10; };
  return {{"type", "LevelStars"}, {"threeStarSeconds", tenth(three)}, {"twoStarSeconds", tenth(two)}, {"threeStarHits", 0},
          {"twoStarHits", d.theme == "offroad" ? 2 : 1}};
}

ordered buildLevel(const SceneDesc& s, int index, ordered& dayMap, ordered& nightMap, bool& warned) {
  const LevelDesc& d = s.levels[size_t(index)];
  LevelBuild b;
  b.index = index;
  b.id = "L" + std::to_string(index);
  for (char c : s.scene) b.files += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c))) : '_';
  b.files += "_" + std::to_string(index);
  b.origin = {index * kLevelSpacing, 0, 0};
  b.d = &d;
  b.route = Route(d.route);
  b.root = object("Level " + std::to_string(index), b.origin);
  b.root["id"] = b.id;
  b.root["active"] = false;
  comp(b.root, levelStars(d));
  Rng rng(uint64_t(index * 7919 + 17) + uint64_t(std::hash<std::string>{}(s.scene) % 1000));
  bool pickup = !d.stops.empty();

  if (d.theme == "offroad") {
    addOffroad(b, rng);
    // Sunbeams belong to the day, but stay in the level so that only the
    // level being played keeps them busy.
    ordered beams = object("Sunbeams", {28, 6, 30});
    beams["id"] = b.id + "beams";
    kid(beams, {{"template", "templates/settings/light_shafts.json"}});
    kid(b.root, beams);
    comp(b.root, {{"type", "DaylightOnly"}, {"target", idRef(b.id + "beams")}});
  } else if (d.theme == "desert") {
    addGround(b, pal.sand, 8);
    addStreets(b, false);
    addDesert(b, rng);
  } else {
    addGround(b, pal.grass, 4);
    addStreets(b, true);
    addBuildings(b, rng);
    addStreetFurniture(b, rng, props::lamp);
  }
  addGates(b);
  addBarriers(b);
  addCoins(b);
  addStops(b, d.theme == "city");
  addBay(b);
  planRoute(b);
  (void)pickup;

  V2 d0 = b.route.dir(0);
  ordered start = object("Start", at3(b, b.route.p[0], 0.35), {0, yawOf(d0), 0});
  start["id"] = b.id + "start";
  kid(b.root, start);

  ordered way = ordered::array(), speeds = ordered::array(), stopAt = ordered::array(), stops = ordered::array();
  for (V3 w : b.waypoints) way.push_back(vec(w));
  for (double v : b.speeds) speeds.push_back(v);
  for (int i : b.stopAt) stopAt.push_back(i);
  for (auto& id : b.stopIds) stops.push_back(idRef(id));
  comp(b.root, {{"type", "LevelRoute"}, {"waypoints", way}, {"speeds", speeds}, {"stopAt", stopAt}, {"stops", stops},
                {"goal", idRef(b.id + "goal")}});

  for (auto& l : b.nightLamps) kid(nightMap, l);
  for (auto& p : b.dayProps) kid(dayMap, p);
  if (d.time < estimatedDrive(d)) {
    std::cerr << "levelgen: " << s.scene << " level " << index << ": time " << d.time << " s is under the "
              << int(estimatedDrive(d)) << " s a careful driver needs\n";
    warned = true;
  }
  return b.root;
}

void buildScene(const SceneDesc& s, bool& warned) {
  bool offroad = s.manager == "GameManagerOffroad";
  bool desertish = !s.levels.empty() && s.levels.back().theme == "desert";
  ordered objects = ordered::array();
  {
    ordered o = object("Demo Driver");
    comp(o, {{"type", "BusAutopilot"}, {"lastLevel", int(s.levels.size()) - 1}, {"nightCycle", s.nightCycle},
             {"nextScene", s.nextScene}});
    objects.push_back(o);
  }
  {
    ordered o = object("Render Settings");
    ordered rs = {{"type", "SceneRenderSettings"}, {"ambientLight", col(0.42, 0.44, 0.48)}, {"sun", idRef("sun")},
                  {"fog", true}, {"fogMode", "Linear"}, {"fogStartDistance", 120}, {"fogEndDistance", 420}};
    rs["skybox"] = desertish ? pal.skyDesert : pal.skyDay;
    rs["fogColor"] = desertish ? col(0.9, 0.82, 0.68) : col(0.72, 0.8, 0.9);
    comp(o, rs);
    objects.push_back(o);
  }
  {
    ordered o = object("Sun", {}, {48, -35, 0});
    o["id"] = "sun";
    comp(o, {{"type", "Light"}, {"lightType", "Directional"}, {"intensity", 1.15}, {"color", col(1, 0.97, 0.9)},
             {"shadows", "Soft"}});
    objects.push_back(o);
  }
  {
    ordered o = object("Main Camera", {0, 8, -15}, {15, 0, 0});
    o["id"] = "camera";
    o["tag"] = "MainCamera";
    comp(o, {{"type", "Camera"}, {"fieldOfView", 50}, {"nearClipPlane", 0.3}, {"farClipPlane", 480}, {"clearFlags", "Skybox"}});
    comp(o, {{"type", "AudioListener"}});
    // The driver's eyes in the bus model's cab: under its roof (2.8 m), close behind the windscreen
    // (5.5 m) and in from the side, so the view is of the road and not of the pillar beside the seat.
    comp(o, {{"type", "BusCamera"}, {"cabSeat", vec({-0.35, 2.25, 5.1})}});
    comp(o, {{"type", "Bloom"}, {"enabled", false}});
    comp(o, {{"type", "EffectLoader"}});
    o["children"] = ordered::array({{{"template", "templates/settings/level_settings.json"}}});
    objects.push_back(o);
  }
  {
    ordered o = object("Goal Arrow");
    comp(o, {{"type", "GoalArrow"}, {"arrow", idRef("arrow")}});
    // Ahead of the bus and tipped up towards the chase camera, so it reads as an arrow.
    ordered a = object("Arrow", {0, 0, 3}, {-50, 0, 0});
    a["id"] = "arrow";
    // A flat chevron, read from the chase camera above and behind.
    for (double s : {-1.0, 1.0})
      kid(a, part("Chevron", "Box", {s * 0.42, 0, 0.35}, {0.32, 0.12, 1.5}, pal.arrow, {0, -s * 40, 0}, false));
    kid(a, part("Tail", "Box", {0, 0, -0.55}, {0.28, 0.12, 1.1}, pal.arrow, {}, false));
    kid(o, a);
    objects.push_back(o);
  }
  objects.push_back(makeHud(s.reward));
  ordered dayMap = object("Day Map");
  dayMap["id"] = "dayMap";
  ordered nightMap = object("Night Map");
  nightMap["id"] = "nightMap";
  {
    ordered moon = object("Moon", {}, {40, 150, 0});
    comp(moon, {{"type", "Light"}, {"lightType", "Directional"}, {"intensity", 0.22}, {"color", col(0.55, 0.65, 1)}});
    kid(nightMap, moon);
  }
  ordered levels = object("Levels");
  ordered infos = ordered::array();
  for (int i = 0; i < int(s.levels.size()); ++i) {
    kid(levels, buildLevel(s, i, dayMap, nightMap, warned));
    infos.push_back({{"level", idRef("L" + std::to_string(i))}, {"startingPoint", idRef("L" + std::to_string(i) + "start")},
                     {"time", s.levels[size_t(i)].time}});
  }
  if (offroad) {
    objects.push_back(dayMap);
    objects.push_back(nightMap);
  }
  {
    ordered o = object("Game Manager");
    ordered m = {{"type", s.manager}};
    if (offroad) {
      m["dayMap"] = idRef("dayMap");
      m["nightMap"] = idRef("nightMap");
      m["sunLight"] = idRef("sun");
      m["dayMat"] = pal.skyDay;
      m["nightMat"] = pal.skyNight;
    }
    m["players"] = ordered::array({"templates/bus/Bus1.json", "templates/bus/Bus2.json", "templates/bus/Bus3.json", "templates/bus/Bus4.json"});
    m["levelInfos"] = infos;
    comp(o, m);
    objects.push_back(o);
  }
  objects.push_back(levels);
  ordered scene;
  scene["objects"] = objects;
  out.json("scenes/" + s.scene + ".json", scene);
}

}  // namespace levelgen

// --- main ---------------------------------------------------------------------------------

int main(int argc, char** argv) {
  using namespace levelgen;
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--out")) {
    std::cerr << "usage: levelgen DESCRIPTION CONTENT_DIR [--out DIR]\n"
                 "  reads the level description (tools/levelgen/levels/bus_levels.json) and writes the bus\n"
                 "  level scenes, templates, materials, meshes and textures into CONTENT_DIR (or DIR)\n";
    return 2;
  }
  fs::path descPath = argv[1];
  fs::path target = argc == 5 ? fs::path(argv[4]) : fs::path(argv[2]);
  Json desc;
  try {
    std::ifstream in(descPath);
    if (!in) throw std::runtime_error("cannot read the file");
    desc = Json::parse(in);
  } catch (std::exception& e) {
    std::cerr << "levelgen: " << descPath.string() << ": " << e.what() << "\n";
    return 1;
  }
  bool warned = false;
  try {
    makePalette();
    makeSprites();
    makeProps();
    const Json& buses = desc.at("buses");
    for (size_t i = 0; i < buses.size(); ++i) {
      const Json& b = buses[i];
      const std::string where = "/buses/" + std::to_string(i);
      const Json& paint = tools::list(b, "paint", 3, 3, where);
      auto c = [&](size_t k) { return tools::number(paint[k], 0, 1, where + "/paint/" + std::to_string(k)); };
      makeBus(BusSpec{tools::fileName(b, "name", where), V3{c(0), c(1), c(2)}}, int(i));
    }
    const Json& scenes = desc.at("scenes");
    for (size_t i = 0; i < scenes.size(); ++i) {
      const Json& sj = scenes[i];
      std::string where = "/scenes/" + std::to_string(i);
      SceneDesc s;
      s.scene = tools::fileName(sj, "scene", where);
      s.manager = tools::name(sj, "manager", where);
      s.reward = sj.value("reward", true);
      s.nightCycle = sj.value("nightCycle", false);
      s.nextScene = scenes[(i + 1) % scenes.size()].at("scene").get<std::string>();
      const Json& levels = sj.at("levels");
      for (size_t k = 0; k < levels.size(); ++k) s.levels.push_back(readLevel(levels[k], where + "/levels/" + std::to_string(k)));
      buildScene(s, warned);
    }
  } catch (std::exception& e) {
    std::cerr << "levelgen: " << descPath.string() << ": " << e.what() << "\n";
    return 1;
  }
  // A name that slipped past its check still writes nothing outside the folder.
  for (auto& [path, data] : out.files)
    if (!tools::staysUnder(path)) {
      std::cerr << "levelgen: " << descPath.string() << ": " << tools::shown(path) << " would be written outside "
                << target.string() << "\n";
      return 1;
    }
  for (auto& [path, data] : out.files) {
    fs::path p = target / path;
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << data;
    if (!f) {
      std::cerr << "levelgen: cannot write " << p.string() << "\n";
      return 1;
    }
  }
  std::cout << "levelgen: wrote " << out.files.size() << " files under " << target.string() << (warned ? " (with warnings)" : "")
            << "\n";
  return 0;
}
