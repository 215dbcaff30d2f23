// The city and the desert: streets from parts (ground, kerbs, lane marks),
// buildings, street furniture and parked cars, dunes, cacti and rocks.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/levelgen/levelgen.h"

namespace levelgen {

namespace {

/// How far along leg i a strip at `offset` (centre, metres right of the centre line
/// when side > 0) of width `width` runs: inner corners stop short, outer ones reach round.
void stripExtent(const Route& R, size_t i, double side, double offset, double width, double& t0, double& t1) {
  t0 = 0;
  t1 = R.segLen(i);
  if (i == 0) t0 = -kRunIn;
  if (i + 1 == R.segments()) t1 += kRunOut;
  auto innerSide = [&](size_t a) { return cross2(R.dir(a), R.dir(a + 1)) < 0 ? 1.0 : -1.0; };
  if (i + 1 < R.segments()) t1 += side == innerSide(i) ? -(offset - width / 2) : offset + width / 2;
  if (i > 0) t0 += side == innerSide(i - 1) ? offset + width / 2 : -(offset - width / 2);
}

/// A flat strip along leg i: tiled quad (or a raised box) `lift` above the ground.
ordered strip(tools::Output& out, const Route& R, size_t i, double side, double offset, double width, double lift, double height,
              const std::string& mat, const std::string& name, double tile = 0) {
  double t0, t1;
  stripExtent(R, i, side, offset, width, t0, t1);
  V2 d = R.dir(i);
  V2 c = R.p[i] + d * ((t0 + t1) / 2) + rightOf(d) * (side * offset);
  double length = t1 - t0;
  if (tile > 0) {
    ordered o = object(name, {c.x, lift, c.z}, {0, yawOf(d), 0}, {width, 1, length});
    comp(o, meshRenderer(tileMesh(out, int(std::round(width / tile)), int(std::round(length / tile))), mat));
    return o;
  }
  return part(name, "Box", {c.x, lift + height / 2, c.z}, {width, height, length}, mat, {0, yawOf(d), 0}, false);
}

/// Corridors the streets take (with their pavements), for keeping scenery off them.
std::vector<Box2> corridors(const Route& R, double halfWidth) {
  std::vector<Box2> out;
  for (size_t i = 0; i < R.segments(); ++i) {
    double t0 = i == 0 ? -kRunIn - 2 : -halfWidth, t1 = R.segLen(i) + (i + 1 == R.segments() ? kRunOut + 8 : halfWidth);
    V2 d = R.dir(i);
    V2 a = R.p[i] + d * t0, c = R.p[i] + d * t1;
    V2 r = rightOf(d) * halfWidth;
    out.push_back({std::min({a.x + r.x, a.x - r.x, c.x + r.x, c.x - r.x}), std::min({a.z + r.z, a.z - r.z, c.z + r.z, c.z - r.z}),
                   std::max({a.x + r.x, a.x - r.x, c.x + r.x, c.x - r.x}), std::max({a.z + r.z, a.z - r.z, c.z + r.z, c.z - r.z})});
  }
  return out;
}
bool clearOf(const Box2& b, const std::vector<Box2>& list) {
  for (auto& o : list)
    if (b.overlaps(o)) return false;
  return true;
}

}  // namespace

void addGround(LevelBuild& b, const std::string& mat, double tile) {
  tools::Output& out = *b.out;
  V2 lo = b.route.p[0], hi = lo;
  for (V2 q : b.route.p) lo = {std::min(lo.x, q.x), std::min(lo.z, q.z)}, hi = {std::max(hi.x, q.x), std::max(hi.z, q.z)};
  V2 c = (lo + hi) * 0.5;
  double size = std::max(hi.x - lo.x, hi.z - lo.z) + 320;
  ordered g = object("Ground", {c.x, 0, c.z});
  comp(g, boxCollider({size, 1, size}, {0, -0.5, 0}));
  ordered& s = kid(g, object("Surface", {}, {}, {size, 1, size}));
  comp(s, meshRenderer(tileMesh(out, int(size / tile), int(size / tile)), mat));
  kid(b.root, g);
}

void addStreets(LevelBuild& b, bool city) {
  const Palette& pal = *b.pal;
  tools::Output& out = *b.out;
  const Route& R = b.route;
  double w = b.d->road;
  FlatMarks marks;  // painted lines: one renderer for the level, not one per dash
  for (size_t i = 0; i < R.segments(); ++i) {
    kid(b.root, strip(out, R, i, 1, 0, w, 0.02, 0, city ? pal.asphalt : pal.track, "Road", city ? 5 : 6));
    if (!city) continue;
    for (double s : {-1.0, 1.0}) {
      double t0, t1;
      stripExtent(R, i, s, w / 2 - 0.45, 0.15, t0, t1);
      V2 d = R.dir(i);
      marks.add(R.p[i] + d * ((t0 + t1) / 2) + rightOf(d) * (s * (w / 2 - 0.45)), d, 0.15, t1 - t0, 0.035);
      kid(b.root, strip(out, R, i, s, w / 2 + 0.15, 0.3, 0, 0.16, pal.kerb, "Kerb"));
      kid(b.root, strip(out, R, i, s, w / 2 + 1.9, 3.2, 0.14, 0, pal.pavement, "Pavement", 2));
    }
    // Dashes down the middle, clear of the corners.
    V2 d = R.dir(i);
    double t0 = i == 0 ? -kRunIn : w / 2 + 1, t1 = R.segLen(i) - (i + 1 == R.segments() ? 8 : w / 2 + 1);
    for (double t = t0 + 1.5; t + 1.5 < t1; t += 6) {
      V2 c = R.p[i] + d * t;
      marks.add(c, d, 0.15, 3, 0.04);
    }
  }
  if (city) {
    ordered lines = object("Lane Marks");
    comp(lines, meshRenderer(marks.write(out, "meshes/bus/lanes_" + b.files + ".json"), pal.lane));
    kid(b.root, lines);
  }
  // A barrier across the street behind the start.
  V2 d0 = R.dir(0), r0 = rightOf(d0);
  int pieces = int(std::ceil(w / 2.4));
  for (int k = 0; k < pieces; ++k) {
    V2 q = R.p[0] - d0 * (kRunIn - 1) + r0 * ((k - (pieces - 1) / 2.0) * 2.4);
    kid(b.root, instance(props::barrier, "Street End", at3(b, q), yawOf(d0)));
  }
}

void addBuildings(LevelBuild& b, Rng& rng) {
  const Palette& pal = *b.pal;
  tools::Output& out = *b.out;
  const Route& R = b.route;
  double w = b.d->road;
  std::vector<Box2> keep = corridors(R, w / 2 + 3.6);
  std::vector<Box2> placed;
  // Walls by facade, roofs and roof units: a renderer each for the level, not per building.
  std::vector<BoxMesh> walls(pal.facades.size());
  for (BoxMesh& m : walls) m.facade = true;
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
    comp(r, meshRenderer(m.write(out, "meshes/bus/" + b.files + "_" + name + ".json"), mat));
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
    double t0 = (i == 0 ? -kRunIn + 4 : w / 2 + 5), t1 = R.segLen(i) - (i + 1 == R.segments() ? -kRunOut + 4 : w / 2 + 5);
    int k = 0;
    for (double t = t0; t < t1; t += 13, ++k) {
      double side = (k % 2) ? 1 : -1;
      // Nothing in the passengers' way to the door.
      bool atStop = false;
      for (auto& st : b.d->stops) atStop |= std::abs(R.cum[i] + t - (st.at - kHalfBus + kDoor.z)) < 9;
      if (atStop) continue;
      V2 q = R.p[i] + d * t + rightOf(d) * (side * (w / 2 + 1.0));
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
      bool busy = s > R.length() - 24;
      for (auto& g : b.d->gates) busy |= std::abs(g.at - s) < 8;
      for (auto& st : b.d->stops) busy |= s > st.at - 16 && s < st.at + 6;
      if (busy) continue;
      V2 q = R.p[i] + d * t + rightOf(d) * (side * (w / 2 - 1.25));
      kid(b.root, instance(props::car(rng.pick(5)), "Parked Car", at3(b, q), yawOf(d) + (side < 0 ? 180 : 0)));
      ++parked;
      t += 3;
    }
  }
  (void)n;
}

void addDesert(LevelBuild& b, Rng& rng) {
  const Palette& pal = *b.pal;
  const Route& R = b.route;
  double w = b.d->road;
  // Edge stones mark the track.
  for (size_t i = 0; i < R.segments(); ++i) {
    V2 d = R.dir(i);
    double t0, t1;
    for (double s : {-1.0, 1.0}) {
      stripExtent(R, i, s, w / 2 + 0.6, 0.4, t0, t1);
      for (double t = t0 + 2; t < t1 - 1; t += 7) {
        V2 q = R.p[i] + d * t + rightOf(d) * (s * (w / 2 + 0.6));
        kid(b.root, part("Edge Stone", "Box", {q.x, 0.12, q.z}, {0.4, 0.25, 0.5}, pal.white, {0, rng.range(0, 40), 0}));
      }
    }
  }
  std::vector<Box2> keep = corridors(R, w / 2 + 6);
  std::vector<Box2> bigKeep = corridors(R, w / 2 + 22);
  V2 lo = R.p[0], hi = lo;
  for (V2 q : R.p) lo = {std::min(lo.x, q.x), std::min(lo.z, q.z)}, hi = {std::max(hi.x, q.x), std::max(hi.z, q.z)};
  // Dunes: long, low sand hills around the play area.
  for (int k = 0, placed = 0; k < 200 && placed < 26; ++k) {
    V2 q = {rng.range(lo.x - 140, hi.x + 140), rng.range(lo.z - 140, hi.z + 140)};
    double sx = rng.range(24, 60), sz = rng.range(16, 40), h = rng.range(4, 11);
    Box2 box{q.x - sx / 2, q.z - sz / 2, q.x + sx / 2, q.z + sz / 2};
    if (!clearOf(box, bigKeep)) continue;
    kid(b.root, part("Dune", "Sphere", {q.x, -h * 0.35, q.z}, {sx, h * 2, sz}, pal.dune, {0, rng.range(0, 180), 0}));
    ++placed;
  }
  for (int k = 0, placed = 0; k < 300 && placed < 40; ++k) {
    V2 q = {rng.range(lo.x - 60, hi.x + 60), rng.range(lo.z - 60, hi.z + 60)};
    Box2 box{q.x - 1.5, q.z - 1.5, q.x + 1.5, q.z + 1.5};
    if (!clearOf(box, keep)) continue;
    bool cactus = rng.uniform() < 0.5;
    kid(b.root, instance(cactus ? props::cactus : props::rock, cactus ? "Cactus" : "Rock", {q.x, 0, q.z}, rng.range(0, 360)));
    ++placed;
  }
}

}  // namespace levelgen
