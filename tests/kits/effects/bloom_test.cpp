// Bloom: bright parts bleed light around them, dim parts do not, and turning
// the component off gives back the plain frame.

#include "kits/effects/bloom.h"

#include "tests/engine/render/render_fixture.h"

namespace mp::test {
namespace {

class BloomTest : public RenderFixture {
 protected:
  /// A 1 x 1 m square at 6 m, 12 px or so across on the small test screen.
  Camera* scene(Color square) {
    Camera* cam = camera(Color(0, 0, 0, 1));
    box({0, 0, 6}, square)->object().setLocalScale({0.8f, 0.8f, 0.1f});
    return cam;
  }
  /// Brightness around the square: a ring 4 px outside its edge.
  float halo(const Camera& cam) {
    Vec3 c = cam.worldToScreenPoint({0, 0, 6}), edge = cam.worldToScreenPoint({0.4f, 0, 6});
    int r = int(edge.x - c.x) + 4;
    return (at(int(c.x) + r, int(c.y)).r + at(int(c.x) - r, int(c.y)).r + at(int(c.x), int(c.y) + r).r +
            at(int(c.x), int(c.y) - r).r) / 4;
  }
};

TEST_F(BloomTest, BrightSurfacesGlowIntoTheirSurroundings) {
  MP_REQUIRE_GL();
  Camera* cam = scene(Color(1, 1, 1, 1));
  ASSERT_TRUE(drawFrame());
  float plain = halo(*cam);
  auto* bloom = cam->object().addComponent<Bloom>();
  ASSERT_TRUE(drawFrame());
  EXPECT_NEAR(plain, 0, 0.01f);
  EXPECT_GT(halo(*cam), 0.05f) << "light bleeds past the edge";
  EXPECT_LT(at(2, 2).r, 0.02f) << "far from anything bright the frame stays black";
  expectColor(atWorld(*cam, {0, 0, 6}), Color(1, 1, 1), "the bright square itself");

  bloom->setEnabled(false);
  ASSERT_TRUE(drawFrame());
  EXPECT_NEAR(halo(*cam), plain, 0.004f) << "off again: the plain frame";
}

TEST_F(BloomTest, SurfacesBelowTheThresholdDoNotGlow) {
  MP_REQUIRE_GL();
  Camera* cam = scene(Color(0.5f, 0.5f, 0.5f, 1));
  cam->object().addComponent<Bloom>()->threshold = 0.75f;
  ASSERT_TRUE(drawFrame());
  EXPECT_LT(halo(*cam), 0.01f);
  expectColor(atWorld(*cam, {0, 0, 6}), Color(0.5f, 0.5f, 0.5f), "the grey square unchanged");
}

}  // namespace
}  // namespace mp::test
