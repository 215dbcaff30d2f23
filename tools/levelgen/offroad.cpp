// Off-road levels: a height field with a trail, the meadow and the trail
// ribbon, trees, bales and rocks, night lamps and the cloud bank.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/levelgen/levelgen.h"

namespace levelgen {

namespace {

constexpr int kTerrainSamples = 81;
constexpr double kTerrainCell = 2.5;
constexpr double kTerrainBase = 12;  ///< metres added so every height is above 0

struct Terrain {
  V2 corner;  ///< level axes
  std::vector<double> h;
  double at(V2 q) const {
    double fx = std::clamp((q.x - corner.x) / kTerrainCell, 0.0, kTerrainSamples - 1.001);
    double fz = std::clamp((q.z - corner.z) / kTerrainCell, 0.0, kTerrainSamples - 1.001);
    int x = int(fx), z = int(fz);
    double u = fx - x, v = fz - z;
    auto H = [&](int i, int j) { return h[size_t(j * kTerrainSamples + i)]; };
    return (H(x, z) * (1 - u) + H(x + 1, z) * u) * (1 - v) + (H(x, z + 1) * (1 - u) + H(x + 1, z + 1) * u) * v;
  }
};

double smoothstep(double a, double b, double x) {
  double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

}  // namespace

void addOffroad(LevelBuild& b, Rng& rng) {
  const Palette& pal = *b.pal;
  tools::Output& out = *b.out;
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
  comp(clouds, {{"type", "MeshRenderer"}, {"mesh", cloudBank(out)}, {"materials", ordered::array({pal.cloud})},
                {"castShadows", false}});
  b.dayProps.push_back(clouds);
}

}  // namespace levelgen
