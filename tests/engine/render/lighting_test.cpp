// Lights, shadows, surfaces and batching on small fixtures: which lights an
// object takes, a road lit along its length, shadows without acne, tiled and
// world-mapped textures, emission maps, and the draw calls of many repeats.

#include <set>

#include "engine/core/assets.h"
#include "engine/render/light.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"

namespace mp::test {
namespace {

class LightingTest : public RenderFixture {
 protected:
  Light* light(Vec3 at, LightType type, Color c, float intensity, float range, Vec3 euler = Vec3(0)) {
    SceneObject* o = engine.createObject("Light");
    o->setPosition(at);
    o->setEulerAngles(euler);
    auto* l = o->addComponent<Light>();
    l->type = type;
    l->color = c;
    l->intensity = intensity;
    l->range = range;
    return l;
  }
  /// The camera straight above `at`, looking down.
  Camera* topDown(Vec3 at, float height) {
    Camera* cam = camera(Color(0, 0, 0, 1));
    cam->object().setPosition(at + Vec3(0, height, 0));
    cam->object().setEulerAngles({90, 0, 0});
    return cam;
  }
  /// A primitive drawn with `mat`.
  MeshRenderer* surface(const char* name, PrimitiveType shape, const std::shared_ptr<Material>& mat) {
    auto* r = engine.createObject(name)->addComponent<MeshRenderer>();
    r->primitive = shape;
    r->setSharedMaterial(mat);
    return r;
  }
  static std::shared_ptr<Texture> checker(int n, Color a, Color b) {
    auto t = std::make_shared<Texture>(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) t->setPixel(x, y, (x + y) % 2 ? b : a);
    t->filter = TextureFilter::Nearest;
    return t;
  }
};

TEST_F(LightingTest, ObjectTakesTheLightsWithTheMostEffectNotTheFirstMade) {
  MP_REQUIRE_GL();
  QualitySettings::setQualityLevel(0);  // one light per object
  Camera* cam = camera(Color(0, 0, 0, 1));
  RenderSettings::ambientLight = Color(0, 0, 0, 1);
  // Two weak blue lights made first, far off but in range; the red one is near.
  light({-6, 0, 2}, LightType::Point, Color(0, 0, 1, 1), 1, 12);
  light({6, 0, 2}, LightType::Point, Color(0, 0, 1, 1), 1, 12);
  light({0, 0, 3}, LightType::Point, Color(1, 0, 0, 1), 2, 6);
  box({0, 0, 5}, Color(1, 1, 1, 1), MaterialKind::Lit);
  ASSERT_TRUE(drawFrame());
  Color c = atWorld(*cam, {0, 0, 4.5f});
  EXPECT_GT(c.r, 0.4f) << "the nearest, strongest light is the one taken";
  EXPECT_LT(c.b, 0.1f);
}

TEST_F(LightingTest, NightRoadIsLitByEveryLampAlongIt) {
  MP_REQUIRE_GL();
  Camera* cam = topDown({0, 0, 50}, 110);
  RenderSettings::ambientLight = Color(0, 0, 0, 1);
  MeshRenderer* road = box({0, -0.05f, 50}, Color(0.5f, 0.5f, 0.5f, 1), MaterialKind::Lit);
  road->object().setLocalScale({8, 0.1f, 100});
  for (int i = 0; i < 10; ++i) light({0, 5, 5 + 10.0f * float(i)}, LightType::Point, Color(1, 1, 1, 1), 4, 9);
  ASSERT_TRUE(drawFrame());
  for (int i = 0; i < 10; ++i) {
    float z = 5 + 10.0f * float(i);
    EXPECT_GT(atWorld(*cam, {0, 0, z}).r, 0.2f) << "under the lamp at z " << z;
  }
  EXPECT_LT(atWorld(*cam, {3.9f, 0, 0.2f}).r, atWorld(*cam, {0, 0, 5}).r) << "pools, not an even wash";
}

TEST_F(LightingTest, BoxLitAtAGrazingAngleHasNoShadowAcne) {
  MP_REQUIRE_GL();
  Camera* cam = camera(Color(0, 0, 0, 1));
  cam->object().setPosition({0, 6, -6});
  cam->object().setEulerAngles({40, 0, 0});
  MeshRenderer* slab = box({0, 0, 4}, Color(1, 1, 1, 1), MaterialKind::Lit);
  slab->object().setLocalScale({8, 1, 8});
  SceneObject* sunObj = engine.createObject("Sun");
  sunObj->setEulerAngles({12, 30, 0});  // 12 degrees over the top face
  Light* sun = sunObj->addComponent<Light>();
  std::vector<Vec3> points;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) points.push_back({-3 + float(i), 0.5f, 1 + float(j)});
  sun->shadows = LightShadows::None;
  ASSERT_TRUE(drawFrame());
  std::vector<float> open;
  for (Vec3 p : points) open.push_back(atWorld(*cam, p).r);
  sun->shadows = LightShadows::Hard;
  ASSERT_TRUE(drawFrame());
  for (size_t i = 0; i < points.size(); ++i)
    EXPECT_NEAR(atWorld(*cam, points[i]).r, open[i], 0.02f) << "top face at " << points[i].x << ", " << points[i].z;
}

// A still scene keeps its shadow map; whatever moves a shadow draws it again.
// The sun draws two maps: the near one and the far cascade, which leaves out
// whatever has ever moved.
constexpr int kSunMaps = 2;

TEST_F(LightingTest, ShadowMapIsRedrawnWhenACasterOrTheSunMovesAndOnlyThen) {
  MP_REQUIRE_GL();
  Camera* cam = topDown({0, 0, 0}, 20);
  RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f, 1);
  box({0, -0.5f, 0}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit)->object().setLocalScale({20, 1, 20});
  MeshRenderer* post = box({0, 2, 0}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit);
  post->object().setLocalScale({1, 4, 1});
  SceneObject* sunObj = engine.createObject("Sun");
  sunObj->setEulerAngles({45, 90, 0});  // shining towards +X: the post's shadow falls on +X
  sunObj->addComponent<Light>()->shadows = LightShadows::Hard;
  auto lit = [&](Vec3 p) { return atWorld(*cam, p).r; };
  const Vec3 east(2.5f, 0, 0), west(-2.5f, 0, 0), farEast(6.5f, 0, 0);
  ASSERT_TRUE(drawFrame());
  EXPECT_EQ(renderer.stats().shadowMapsDrawn, kSunMaps);
  float shadowed = lit(east), open = lit(west);
  ASSERT_LT(shadowed, open * 0.6f) << "the post's shadow";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(drawFrame());
    EXPECT_EQ(renderer.stats().shadowMapsDrawn, 0) << "still frame " << i;
    EXPECT_NEAR(lit(east), shadowed, 0.01f) << "the kept map still shades";
  }
  post->object().setPosition({4, 2, 0});  // the shadow moves with it, and the post leaves the far map
  ASSERT_TRUE(drawFrame());
  EXPECT_EQ(renderer.stats().shadowMapsDrawn, kSunMaps);
  EXPECT_NEAR(lit(east), open, 0.03f) << "where the shadow was";
  EXPECT_LT(lit(farEast), open * 0.6f) << "where the post now shades";
  sunObj->setEulerAngles({45, -90, 0});  // now towards -X
  ASSERT_TRUE(drawFrame());
  EXPECT_EQ(renderer.stats().shadowMapsDrawn, kSunMaps);
  EXPECT_NEAR(lit(farEast), open, 0.03f);
  post->object().setActive(false);  // a caster gone (from the near map: it has moved)
  ASSERT_TRUE(drawFrame());
  EXPECT_EQ(renderer.stats().shadowMapsDrawn, 1);
  EXPECT_NEAR(lit(Vec3(1.5f, 0, 0)), open, 0.03f) << "no shadow without the post";
}

// While driving the camera moves every frame and so does the vehicle: the map
// of the still casters is kept for several metres of camera travel, and the
// moving caster's shadow is drawn over it each frame, so both shadows stay
// where they belong and the mover leaves no shadow behind.
TEST_F(LightingTest, AMovingCameraKeepsTheStillShadowsAndAMoverShadeFollowsIt) {
  MP_REQUIRE_GL();
  Camera* cam = topDown({0, 0, 0}, 20);
  RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f, 1);
  box({0, -0.5f, 0}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit)->object().setLocalScale({30, 1, 30});
  MeshRenderer* post = box({0, 2, 3}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit);
  post->object().setLocalScale({1, 4, 1});
  MeshRenderer* mover = box({0, 2, -3}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit);
  mover->object().setLocalScale({1, 4, 1});
  SceneObject* sunObj = engine.createObject("Sun");
  sunObj->setEulerAngles({45, 90, 0});  // towards +X: shadows fall on +X of each post
  sunObj->addComponent<Light>()->shadows = LightShadows::Hard;
  auto lit = [&](Vec3 p) { return atWorld(*cam, p).r; };
  ASSERT_TRUE(drawFrame());
  const float open = lit({-2.5f, 0, 3});
  ASSERT_LT(lit({2.5f, 0, 3}), open * 0.6f) << "the still post's shadow";
  int redrawnForTheCamera = 0;
  for (int i = 1; i <= 10; ++i) {  // the camera drifts half a metre, nothing else moves
    cam->object().setPosition({0.05f * float(i), 20, 0});
    ASSERT_TRUE(drawFrame());
    redrawnForTheCamera += renderer.stats().shadowMapsDrawn;
    EXPECT_LT(lit({2.5f, 0, 3}), open * 0.6f) << "camera frame " << i;
  }
  EXPECT_LE(redrawnForTheCamera, 1) << "the map is kept while the camera moves a little";
  for (int i = 1; i <= 4; ++i) {  // now the mover drives along -Z, one metre a frame
    float z = -3 - float(i);
    mover->object().setPosition({0, 2, z});
    ASSERT_TRUE(drawFrame());
    // The first move takes the mover out of both maps of still casters.
    EXPECT_EQ(renderer.stats().shadowMapsDrawn, i == 1 ? kSunMaps : 1) << "mover frame " << i;
    EXPECT_LT(lit({2.5f, 0, z}), open * 0.6f) << "the mover's shadow at z " << z;
    EXPECT_NEAR(lit({2.5f, 0, z + 1}), open, 0.03f) << "none left where it was";
    EXPECT_LT(lit({2.5f, 0, 3}), open * 0.6f) << "the still post still shades";
  }
  ASSERT_TRUE(drawFrame());
  EXPECT_EQ(renderer.stats().shadowMapsDrawn, 0) << "the mover parked: nothing to draw again";
}

// Past the near map's reach (about 65 m ahead at the default level) the far
// cascade takes over: a tree-sized post 110 m ahead shades the ground beside
// it, as one 40 m ahead does; a cone-sized one out there is left out of it.
TEST_F(LightingTest, ShadowsReachTheMiddleDistanceForCastersOfSomeSize) {
  MP_REQUIRE_GL();
  RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f, 1);
  box({0, -0.5f, 100}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit)->object().setLocalScale({400, 1, 400});
  for (float z : {40.0f, 110.0f}) box({0, 4, z}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit)->object().setLocalScale({2, 8, 2});
  box({-12, 0.6f, 110}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit)->object().setLocalScale({1, 1.2f, 1});
  SceneObject* sunObj = engine.createObject("Sun");
  sunObj->setEulerAngles({45, 90, 0});  // towards +X: each shadow falls 1..8 m east of its post
  sunObj->addComponent<Light>()->shadows = LightShadows::Hard;
  struct Case {
    float z, pitch, fov;
  } cases[] = {{40, 26.6f, 30}, {110, 10.3f, 12}};  // each post framed from 20 m up at the origin
  for (const Case& c : cases) {
    Camera* cam = camera(Color(0, 0, 0, 1));
    cam->object().setPosition({0, 20, 0});
    cam->object().setEulerAngles({c.pitch, 0, 0});
    cam->fieldOfView = c.fov;
    ASSERT_TRUE(drawFrame());
    float shaded = atWorld(*cam, {4, 0, c.z}).r, open = atWorld(*cam, {-4, 0, c.z}).r;
    EXPECT_LT(shaded, open * 0.6f) << "the shadow of the post " << c.z << " m ahead";
    if (c.z > 100) {
      EXPECT_NEAR(atWorld(*cam, {-10.9f, 0, c.z}).r, open, 0.03f) << "a cone's shadow out there";
    }
    cam->object().setActive(false);
  }
}

// Casters come from the sun's view, not the camera's: a post out of sight still
// shades the ground in sight.
TEST_F(LightingTest, ACasterOutOfViewStillShadesWhatIsInView) {
  MP_REQUIRE_GL();
  Camera* cam = topDown({0, 0, 0}, 10);
  RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f, 1);
  box({0, -0.5f, 0}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit)->object().setLocalScale({60, 1, 60});
  MeshRenderer* post = box({-12, 4, 0}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit);
  post->object().setLocalScale({1, 8, 1});
  SceneObject* sunObj = engine.createObject("Sun");
  sunObj->setEulerAngles({30, 90, 0});  // low, towards +X: the shadow reaches about 14 m east of the post
  sunObj->addComponent<Light>()->shadows = LightShadows::Hard;
  ASSERT_TRUE(drawFrame());
  ASSERT_FALSE(post->isVisible()) << "the post is out of the camera's view";
  float shaded = atWorld(*cam, {-2, 0, 0}).r, open = atWorld(*cam, {-2, 0, 3}).r;
  EXPECT_LT(shaded, open * 0.6f) << "the out-of-view post's shadow on the ground in view";
}

// Instance data streams through one buffer that is renewed when full: frames
// long after it came round many times draw what the first one drew.
TEST_F(LightingTest, ManyFramesOfManyInstancesKeepDrawingTheSamePicture) {
  MP_REQUIRE_GL();
  topDown({0, 0, 0}, 60);
  SceneObject* sunObj = engine.createObject("Sun");
  sunObj->setEulerAngles({50, 20, 0});
  sunObj->addComponent<Light>()->shadows = LightShadows::Soft;
  auto mat = std::make_shared<Material>(MaterialKind::Lit, Color(0.9f, 0.5f, 0.2f, 1));
  for (int i = 0; i < 1500; ++i) {
    SceneObject* o = engine.createObject("Box");
    o->setPosition({float(i % 40) * 1.2f - 24, 0, float(i / 40) * 1.2f - 24});
    auto* r = o->addComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Box;
    r->setSharedMaterial(mat);
  }
  ASSERT_TRUE(drawFrame());
  std::vector<uint8_t> first = pixels;
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(drawFrame());  // 120 KB a frame: the stream renews every few frames
  EXPECT_TRUE(pixels == first);
}

// Multisampled levels resolve each pixel to the mean of its samples: flat areas
// keep their colour exactly and a slanted edge gets the steps in between.
TEST_F(LightingTest, MultisampledFramesResolveToTheMeanOfTheirSamples) {
  MP_REQUIRE_GL();
  camera(Color(0, 0, 1, 1));
  box({0, 0, 5}, Color(1, 1, 1, 1))->object().setEulerAngles({0, 0, 20});
  for (const char* level : {"Good", "Fantastic"}) {
    QualitySettings::setQualityLevel(QualitySettings::levelIndex(level));
    ASSERT_TRUE(drawFrame());
    EXPECT_EQ(at(80, 60), Color(1, 1, 1, 1)) << level << ": inside the box";
    EXPECT_EQ(at(5, 5), Color(0, 0, 1, 1)) << level << ": the background";
    std::set<int> steps;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        Color c = at(x, y);
        EXPECT_NEAR(c.r, c.g, 1.0f / 255) << level << ": only mixes of white and blue, at " << x << ", " << y;
        if (c.r > 0.02f && c.r < 0.98f) steps.insert(int(c.r * 255 + 0.5f));
      }
    EXPECT_GE(steps.size(), 2u) << level << ": the edge is smoothed";
  }
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
}

TEST_F(LightingTest, SpotLightsCastShadowsAtTheLevelsThatHaveThem) {
  MP_REQUIRE_GL();
  Camera* cam = topDown({0, 0, 0}, 20);
  RenderSettings::ambientLight = Color(0, 0, 0, 1);
  box({0, -0.5f, 0}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit)->object().setLocalScale({20, 1, 20});
  // A lamp 6 m up shining straight down past a 3 m post that stands at x 1.6.
  Light* spot = light({0, 6, 0}, LightType::Spot, Color(1, 1, 1, 1), 4, 14, {90, 0, 0});
  spot->spotAngle = 90;
  spot->shadows = LightShadows::Hard;
  box({1.6f, 1.0f, 0}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit)->object().setLocalScale({0.6f, 4, 0.6f});
  Vec3 behind(3.2f, 0, 0), open(-3.2f, 0, 0);  // mirror points; the post stands between the light and `behind`
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
  ASSERT_TRUE(drawFrame());
  EXPECT_NEAR(atWorld(*cam, behind).r, atWorld(*cam, open).r, 0.03f) << "no spot shadows at the default level";
  QualitySettings::setQualityLevel(QualitySettings::levelIndex("Beautiful"));
  ASSERT_TRUE(drawFrame());
  EXPECT_LT(atWorld(*cam, behind).r, atWorld(*cam, open).r * 0.5f) << "the post's shadow on the floor";
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
}

// A glyph atlas keeps one byte a pixel: it reads, on the CPU and drawn, as
// white with that alpha, so a tinted surface shows its tint where the alpha is
// whole and what is behind it (black) where there is none.
TEST_F(LightingTest, AnAlphaOnlyTextureReadsAndDrawsAsWhiteWithItsAlpha) {
  auto t = std::make_shared<Texture>(2, 1, TextureFormat::Alpha8);
  EXPECT_EQ(t->pixels().size(), 2u);
  t->setPixel(0, 0, Color(0.2f, 0.3f, 0.4f, 1));
  Color c = t->pixel(0, 0), none = t->pixel(1, 0);
  EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f) << "colour is dropped: white, alpha kept";
  EXPECT_EQ(none.a, 0.0f);
  EXPECT_EQ(none.r, 1.0f);
  MP_REQUIRE_GL();
  t->filter = TextureFilter::Nearest;
  t->wrap = TextureWrap::Clamp;
  Camera* cam = topDown({0, 0, 0}, 30);
  auto mat = std::make_shared<Material>(MaterialKind::Transparent, Color(0.2f, 0.6f, 1, 1));
  mat->setMainTexture(t);
  surface("Plane", PrimitiveType::Plane, mat);
  ASSERT_TRUE(drawFrame());
  // Which half is u 0 depends on the plane's layout; the surface is lit by the
  // ambient light only, so the tint shows in its proportions.
  Color a = atWorld(*cam, {-2.5f, 0, 0}), b = atWorld(*cam, {2.5f, 0, 0});
  Color whole = a.b > b.b ? a : b, clear = a.b > b.b ? b : a;
  ASSERT_GT(whole.b, 0.1f);
  EXPECT_NEAR(whole.g / whole.b, 0.6f, 0.1f) << "the tint's green";
  EXPECT_NEAR(whole.r / whole.b, 0.2f, 0.1f) << "the tint's red";
  EXPECT_LT(clear.r + clear.g + clear.b, 0.05f) << "no alpha: the black background";
}

TEST_F(LightingTest, TilingRepeatsATextureAndWorldUvsKeepItsScale) {
  MP_REQUIRE_GL();
  Camera* cam = topDown({0, 0, 0}, 30);
  auto mat = std::make_shared<Material>(MaterialKind::Unlit, Color(1, 1, 1, 1));
  mat->setMainTexture(checker(2, Color(0, 0, 0, 1), Color(1, 1, 1, 1)));
  mat->tiling = {2, 2};  // 4 x 4 squares of 2.5 m on the 10 m plane
  SceneObject* o = engine.createObject("Plane");
  auto* r = o->addComponent<MeshRenderer>();
  r->primitive = PrimitiveType::Plane;
  r->setSharedMaterial(mat);
  ASSERT_TRUE(drawFrame());
  float prev = -1;
  for (float x : {-3.75f, -1.25f, 1.25f, 3.75f}) {
    float v = atWorld(*cam, {x, 0, -3.75f}).r;
    if (prev >= 0) {
      EXPECT_GT(std::abs(v - prev), 0.9f) << "squares alternate every 2.5 m, at x " << x;
    }
    prev = v;
  }
  // Twice the size with world UVs: squares stay 2.5 m (0.2 repeats per metre).
  o->setLocalScale(Vec3(2));
  mat->worldSpaceUv = true;
  mat->tiling = {0.2f, 0.2f};
  mat->setFloat("_Touch", 0);  // a new version for the renderer
  ASSERT_TRUE(drawFrame());
  prev = -1;
  for (float x : {-8.75f, -6.25f, -3.75f, -1.25f, 1.25f}) {
    float v = atWorld(*cam, {x, 0, -1.25f}).r;
    if (prev >= 0) {
      EXPECT_GT(std::abs(v - prev), 0.9f) << "world squares alternate every 2.5 m, at x " << x;
    }
    prev = v;
  }
}

TEST_F(LightingTest, EmissionMapGlowsWhereItIsBrightWithoutAnyLight) {
  MP_REQUIRE_GL();
  Camera* cam = camera(Color(0, 0, 0, 1));
  RenderSettings::ambientLight = Color(0, 0, 0, 1);
  auto map = std::make_shared<Texture>(2, 1);
  map->setPixel(0, 0, Color(1, 0.8f, 0.4f, 1));  // left half lit, right half dark
  map->setPixel(1, 0, Color(0, 0, 0, 1));
  map->filter = TextureFilter::Nearest;
  auto mat = std::make_shared<Material>(MaterialKind::Lit, Color(0.2f, 0.2f, 0.2f, 1));
  mat->setEmissionMap(map);
  SceneObject& o = surface("Sign", PrimitiveType::Quad, mat)->object();
  o.setPosition({0, 0, 5});
  o.setLocalScale({4, 2, 1});
  ASSERT_TRUE(drawFrame());
  Color lit = atWorld(*cam, {-1, 0, 5}), dark = atWorld(*cam, {1, 0, 5});
  // The quad faces -Z: its U runs along +X seen from the camera or the other way; either half may glow.
  Color glow = lit.r > dark.r ? lit : dark, off = lit.r > dark.r ? dark : lit;
  EXPECT_GT(glow.r, 0.8f);
  EXPECT_GT(glow.r, glow.b + 0.2f) << "the map's warm colour";
  EXPECT_LT(off.r, 0.05f);
}

// Each kind of surface is drawn by a program made for it; a frame that switches
// between them gives each one the camera's lights, fog and shadows all the same.
TEST_F(LightingTest, SurfacesOfEveryKindInOneFrameLookAsTheyDoAlone) {
  MP_REQUIRE_GL();
  Camera* cam = camera(Color(0, 0, 0, 1));
  cam->object().setPosition({0, 3, -2});
  cam->object().setEulerAngles({20, 0, 0});
  light({0, 0, 0}, LightType::Directional, Color(1, 0.9f, 0.8f, 1), 1, 0, {50, 30, 0})->shadows = LightShadows::Soft;
  light({0, 2, 8}, LightType::Point, Color(0.3f, 0.6f, 1, 1), 2, 6);
  RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.25f, 1);
  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogStartDistance = 4;
  RenderSettings::fogEndDistance = 30;
  RenderSettings::fogColor = Color(0.5f, 0.5f, 0.6f, 1);
  auto tinted = std::make_shared<Texture>(2, 2, Color(0.9f, 0.6f, 0.3f, 1));
  auto glowing = std::make_shared<Texture>(2, 2, Color(0.4f, 0.2f, 0.1f, 1));
  std::vector<MeshRenderer*> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(box({float(i) * 1.6f - 3.2f, 0.5f, 7}, Color(0.7f, 0.7f, 0.7f, 1), MaterialKind::Lit));
  boxes[1]->sharedMaterial()->setMainTexture(tinted);
  boxes[2]->setSharedMaterial(std::make_shared<Material>(MaterialKind::Unlit, Color(0.2f, 0.8f, 0.3f, 1)));
  boxes[3]->sharedMaterial()->setEmissionMap(glowing);
  boxes[4]->receiveShadows = false;
  SceneObject* ground = engine.createObject("Ground");
  ground->setLocalScale({3, 1, 3});
  auto* g = ground->addComponent<MeshRenderer>();
  g->primitive = PrimitiveType::Plane;
  g->setSharedMaterial(std::make_shared<Material>(MaterialKind::Lit, Color(0.6f, 0.6f, 0.6f, 1)));
  auto centre = [&](MeshRenderer* r) { return atWorld(*cam, r->object().position() + Vec3(0, 0, -0.5f)); };
  std::vector<Color> alone;
  for (MeshRenderer* shown : boxes) {
    for (MeshRenderer* r : boxes) r->object().setActive(r == shown);
    ASSERT_TRUE(drawFrame());
    alone.push_back(centre(shown));
  }
  for (MeshRenderer* r : boxes) r->object().setActive(true);
  ASSERT_TRUE(drawFrame());
  for (size_t i = 0; i < boxes.size(); ++i) expectColor(centre(boxes[i]), alone[i], "box " + std::to_string(i), 0.02f);
  EXPECT_GT(alone[2].g, alone[2].r + 0.3f) << "the unlit box keeps its green";
  EXPECT_GT(alone[1].r, alone[1].b + 0.1f) << "the textured box takes its texture's warm colour";
}

TEST_F(LightingTest, AThousandRepeatedMeshesCostAFewDozenDraws) {
  MP_REQUIRE_GL();
  Assets::setContentRoot(MP_CONTENT_DIR);
  Assets::registerLoader<Mesh>([](const std::string& p) { return Mesh::load(p); });
  topDown({0, 0, 0}, 70);
  SceneObject* sunObj = engine.createObject("Sun");
  sunObj->setEulerAngles({50, 20, 0});
  sunObj->addComponent<Light>()->shadows = LightShadows::Soft;
  auto cone = Assets::load<Mesh>("models/traffic_cone.glb");
  auto place = [&](int count) {
    for (int i = 0; i < count; ++i) {
      SceneObject* o = engine.createObject("Cone");
      o->setPosition({float(i % 40) * 1.5f - 30, 0, float(i / 40) * 1.5f - 30});
      o->addComponent<MeshRenderer>()->setMesh(cone);
    }
  };
  place(250);
  ASSERT_TRUE(drawFrame());
  int few = renderer.stats().drawCalls;
  place(750);
  ASSERT_TRUE(drawFrame());
  int many = renderer.stats().drawCalls;
  EXPECT_EQ(renderer.stats().objectsDrawn, 1000);
  EXPECT_LE(many, 48) << "a thousand cones of three materials, with their shadows";
  EXPECT_LE(many, few + 12) << "draws follow materials and ground cells, not objects";
}

TEST_F(LightingTest, ASpotLightsPoolFadesTowardsItsRimWithoutAHardArc) {
  MP_REQUIRE_GL();
  Camera* cam = topDown({2, 0, 0}, 7);
  RenderSettings::ambientLight = Color(0, 0, 0, 1);
  MeshRenderer* ground = box({0, -0.05f, 0}, Color(0.8f, 0.8f, 0.8f, 1), MaterialKind::Lit);
  ground->object().setLocalScale({40, 0.1f, 40});
  Light* spot = light({0, 6, 0}, LightType::Spot, Color(1, 1, 1, 1), 3, 30, {90, 0, 0});
  spot->spotAngle = 60;  // the rim lies 6 * tan(30 deg) = 3.46 m out
  ASSERT_TRUE(drawFrame());
  // Along a radius, screen pixel by pixel: bright at the centre, dark past the
  // rim, and no jump between neighbours on the way (the hard arc).
  const float centre = atWorld(*cam, {0, 0, 0}).r;
  EXPECT_GT(centre, 0.3f);
  EXPECT_LT(atWorld(*cam, {4.0f, 0, 0}).r, 0.02f) << "outside the cone";
  EXPECT_LT(atWorld(*cam, {3.1f, 0, 0}).r, centre * 0.6f) << "already dimmed inside the rim";
  const Vec3 a = cam->worldToScreenPoint({0, 0, 0}), b = cam->worldToScreenPoint({4.0f, 0, 0});
  float worst = 0;
  for (int x = int(a.x); x < int(b.x); ++x) worst = std::max(worst, std::abs(at(x + 1, int(a.y)).r - at(x, int(a.y)).r));
  EXPECT_LT(worst, 0.1f) << "a step between neighbouring pixels across the pool";
}

TEST_F(LightingTest, ASoftEdgedShaftShowsNoSilhouetteAndNoEnds) {
  MP_REQUIRE_GL();
  Camera* cam = camera(Color(0, 0, 0, 1));
  SceneObject* o = engine.createObject("Shaft");
  o->setPosition({0, 0, 8});
  o->setLocalScale({2, 2.5f, 2});  // 2 m wide, 5 m tall: it fills the middle of the view
  auto* r = o->addComponent<MeshRenderer>();
  r->primitive = PrimitiveType::Cylinder;
  auto m = std::make_shared<Material>(MaterialKind::Particle, Color(1, 1, 1, 1));
  m->additive = true;
  r->setSharedMaterial(m);
  auto light = [&](Vec3 p) { return atWorld(*cam, p).r; };
  const Vec3 middle(0, 0, 7), nearSide(0.92f, 0, 7.6f), nearTop(0, 2.3f, 7);
  for (bool soft : {false, true}) {
    m->softEdges = soft;
    ASSERT_TRUE(drawFrame());
    const float mid = light(middle), side = light(nearSide), top = light(nearTop);
    ASSERT_GT(mid, 0.2f) << "soft " << soft << ": the shaft is seen";
    if (soft) {
      EXPECT_LT(side, mid * 0.35f) << "faint at its silhouette";
      EXPECT_LT(top, mid * 0.35f) << "faint towards its end";
    } else {
      EXPECT_GT(side, mid * 0.8f) << "a hard edge without the option";
      EXPECT_GT(top, mid * 0.8f) << "a hard end without the option";
    }
  }
}

}  // namespace
}  // namespace mp::test
