// The height field's narrow query hands every caller the triangles Bullet's
// own query would, once the caller drops those outside its box as every
// caller does: same triangles, same vertices, same order.

#include "engine/physics/terrain_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace mp::detail {
namespace {

struct Triangle {
  btVector3 v[3];
  int part, index;
  bool operator==(const Triangle& o) const {
    return std::memcmp(v, o.v, sizeof v) == 0 && part == o.part && index == o.index;
  }
};

/// The triangles whose bounds meet [lo, hi], edges included, in the order given.
struct Recorder final : btTriangleCallback {
  btVector3 lo, hi;
  std::vector<Triangle> kept;
  int offered = 0;
  void processTriangle(btVector3* t, int part, int index) override {
    ++offered;
    btVector3 a = t[0], b = t[0];
    a.setMin(t[1]), a.setMin(t[2]);
    b.setMax(t[1]), b.setMax(t[2]);
    if (a.x() > hi.x() || a.y() > hi.y() || a.z() > hi.z() || b.x() < lo.x() || b.y() < lo.y() || b.z() < lo.z())
      return;
    kept.push_back({{t[0], t[1], t[2]}, part, index});
  }
};

TEST(TerrainShape, KeepsBulletsTrianglesInBulletsOrderForEveryBox) {
  constexpr int kW = 9, kL = 7;  // not square, so a swapped axis shows
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> height(-3, 5);
  std::vector<float> heights(kW * kL);
  for (float& h : heights) h = height(rng);
  const btVector3 scaling(6, 1, 4.5f);

  struct Subdivision {
    const char* name;
    bool diamond, zigzag, flipWinding;
  };
  for (Subdivision sub : {Subdivision{"plain", false, false, false}, Subdivision{"diamond", true, false, false},
                          Subdivision{"zigzag", false, true, true}}) {
    SCOPED_TRACE(sub.name);
    TerrainShape narrow(kW, kL, heights.data(), -3.0f, 5.0f);
    btHeightfieldTerrainShape bullet(kW, kL, heights.data(), -3.0f, 5.0f, 1, false);
    for (btHeightfieldTerrainShape* s : {static_cast<btHeightfieldTerrainShape*>(&narrow), &bullet}) {
      s->setLocalScaling(scaling);
      s->setUseDiamondSubdivision(sub.diamond);
      s->setUseZigzagSubdivision(sub.zigzag);
      s->setFlipTriangleWinding(sub.flipWinding);
    }
    // Boxes anywhere over the grid and past its edges, from a point to three cells,
    // and boxes whose sides lie exactly on grid lines.
    std::uniform_real_distribution<float> x(-30, 30), z(-20, 20), y(-5, 7), size(0, 15);
    std::uniform_int_distribution<int> gx(0, kW - 1), gz(0, kL - 1), span(0, 2);
    int narrowOffered = 0, bulletOffered = 0, nonEmpty = 0;
    for (int i = 0; i < 3000; ++i) {
      btVector3 lo, hi;
      if (i % 3 == 0) {
        btVector3 corner, far;
        int cx = gx(rng), cz = gz(rng);
        narrow.getVertex(cx, cz, corner);
        narrow.getVertex(std::min(cx + span(rng), kW - 1), std::min(cz + span(rng), kL - 1), far);
        lo = btVector3(corner.x(), -5, corner.z());
        hi = btVector3(far.x(), 7, far.z());
      } else {
        lo = btVector3(x(rng), y(rng), z(rng));
        hi = lo + btVector3(size(rng) * (i % 2 ? 0.1f : 1.0f), size(rng) * 0.5f, size(rng) * (i % 2 ? 0.1f : 1.0f));
      }
      Recorder a, b;
      a.lo = b.lo = lo;
      a.hi = b.hi = hi;
      narrow.processAllTriangles(&a, lo, hi);
      bullet.processAllTriangles(&b, lo, hi);
      ASSERT_EQ(a.kept.size(), b.kept.size()) << "box " << i;
      for (size_t k = 0; k < a.kept.size(); ++k) ASSERT_TRUE(a.kept[k] == b.kept[k]) << "box " << i << " triangle " << k;
      if (i % 2 && i % 3) {  // boxes under a third of a cell wide, as a wheel's ray or a crate
        narrowOffered += a.offered;
        bulletOffered += b.offered;
      }
      nonEmpty += !a.kept.empty();
    }
    EXPECT_GT(nonEmpty, 1000) << "most boxes meet the ground";
    EXPECT_LT(narrowOffered * 2, bulletOffered) << "a small box is handed far fewer triangles";
  }
}

}  // namespace
}  // namespace mp::detail
