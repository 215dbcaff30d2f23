// What a frame shows: colours where objects are, culling by layer distance,
// lighting, the canvas and labels over the scene, and the PNG written.

#include <epoxy/gl.h>

#include <filesystem>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/render/light.h"
#include "engine/render/render_device.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/render/render_fixture.h"

namespace mp::test {
namespace {

using ScreenshotTest = RenderFixture;

// A device of its own, its frame begun and its final target bound to draw into.
::testing::AssertionResult deviceFrame(detail::RenderDevice& dev) {
  std::string error;
  if (!dev.init(error)) return ::testing::AssertionFailure() << error;
  if (!dev.beginFrame(kWidth, kHeight)) return ::testing::AssertionFailure() << "no frame targets";
  glBindFramebuffer(GL_FRAMEBUFFER, dev.finalTarget().fbo);
  return ::testing::AssertionSuccess();
}

// The test does not use drawFrame(), so the pending screenshot request has to get the frame drawn
// and written by itself.
TEST_F(ScreenshotTest, PngShowsEachObjectsColourWhereItIs) {
  MP_REQUIRE_GL();
  Camera* cam = camera();
  box({-1.5f, 0, 6}, Color(1, 0, 0, 1));
  box({1.5f, 0, 6}, Color(0, 1, 0, 1));
  auto path = std::filesystem::path(MP_BINARY_DIR) / "render_test_screenshot.png";
  // A file left from an earlier run would let the existence check pass without a new screenshot.
  std::filesystem::remove(path);
  renderer.requestScreenshot(path.string());
  engine.frame(1.0 / 60);
  ASSERT_TRUE(std::filesystem::exists(path)) << "the screenshot is written in the frame it was asked for";
  auto png = Texture::load(path.string());
  ASSERT_EQ(png->width(), kWidth);
  ASSERT_EQ(png->height(), kHeight);
  Vec3 left = cam->worldToScreenPoint({-1.5f, 0, 6}), right = cam->worldToScreenPoint({1.5f, 0, 6});
  EXPECT_LT(left.x, kWidth / 2) << "X points right";
  expectColor(png->pixel(int(left.x), int(left.y)), Color(1, 0, 0), "left box");
  expectColor(png->pixel(int(right.x), int(right.y)), Color(0, 1, 0), "right box");
  // Rows count from the bottom here, as in worldToScreenPoint: 120 - 3 = 117 is near the top.
  expectColor(png->pixel(2, kHeight - 3), Color(0, 0, 1), "background, top-left corner");
}

// stb_image_write keeps its vertical flip as a global setting. A screenshot that left it switched
// on would turn the next image written by anyone upside down, so a second file is written by hand
// and read back.
TEST_F(ScreenshotTest, AScreenshotLeavesTheImageWriterAsItFoundIt) {
  MP_REQUIRE_GL();
  box({0, 0, 6}, Color(1, 0, 0, 1));
  auto shot = std::filesystem::path(MP_BINARY_DIR) / "render_test_writer_shot.png";
  renderer.requestScreenshot(shot.string());
  engine.frame(1.0 / 60);
  ASSERT_TRUE(std::filesystem::exists(shot));
  // A 1 x 2 image written afterwards, red over green, keeps red on top.
  const uint8_t rows[] = {255, 0, 0, 255, 0, 255, 0, 255};
  auto path = std::filesystem::path(MP_BINARY_DIR) / "render_test_writer_after.png";
  // The last argument is the row stride in bytes: one pixel of four channels.
  ASSERT_TRUE(stbi_write_png(path.c_str(), 1, 2, 4, rows, 4));
  int w = 0, h = 0, n = 0;
  stbi_uc* back = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(back);
  EXPECT_EQ(back[0], 255) << "the first row written is still the top row";
  // Byte 5 is the green channel of the second pixel, 4 + 1, so the lower row is still the green
  // one.
  EXPECT_EQ(back[5], 255);
  stbi_image_free(back);
}

// What the window shows: the finished frame pixel for pixel at its own size, and
// at half the size each pixel taken from the 2 x 2 block it covers.
TEST_F(ScreenshotTest, PresentShowsTheFrameAsItIsOrScaled) {
  MP_REQUIRE_GL();
  detail::RenderDevice dev;
  ASSERT_TRUE(deviceFrame(dev));
  // Columns of 2 pixels alternating red and green, rows of 2 alternating blue on and off.
  glEnable(GL_SCISSOR_TEST);
  for (int y = 0; y < kHeight; y += 2)
    for (int x = 0; x < kWidth; x += 2) {
      glScissor(x, y, 2, 2);
      glClearColor((x / 2) % 2 ? 0.0f : 1.0f, (x / 2) % 2 ? 1.0f : 0.0f, (y / 2) % 2 ? 0.8f : 0.0f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  glScissor(0, 0, 1, 1);
  glClearColor(0.2f, 0.4f, 0.6f, 1);  // one odd pixel: nothing is blurred at full size
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4), shown(frame.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  auto readWindow = [&](int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
  };
  dev.present(kWidth, kHeight);
  readWindow(kWidth, kHeight);
  int worst = 0;
  for (size_t i = 0; i < frame.size(); ++i)
    if (i % 4 != 3) worst = std::max(worst, std::abs(int(frame[i]) - int(shown[i])));
  EXPECT_EQ(worst, 0) << "at its own size the window shows the frame exactly";
  dev.present(kWidth / 2, kHeight / 2);
  readWindow(kWidth / 2, kHeight / 2);
  const uint8_t* p = &shown[(size_t(10) * (kWidth / 2) + 20) * 4];  // covers frame pixels 40..41 x 20..21
  EXPECT_NEAR(p[0], 255, 2);
  EXPECT_NEAR(p[1], 0, 2);
  EXPECT_NEAR(p[2], 0, 2);
  const uint8_t* q = &shown[(size_t(11) * (kWidth / 2) + 21) * 4];  // frame pixels 42..43 x 22..23
  EXPECT_NEAR(q[1], 255, 2);
  EXPECT_NEAR(q[2], 204, 2);
}

// A window smooths edges as it shows the frame, with the pass's own filter: the
// staircase of a slanted edge gets in-between shades, flat areas stay exactly
// as drawn, and what the window shows is what a screenshot (the pass) shows.
TEST_F(ScreenshotTest, PresentSmoothsEdgesAsThePassDoes) {
  MP_REQUIRE_GL();
  detail::RenderDevice dev;
  ASSERT_TRUE(deviceFrame(dev));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(1, 1, 1, 1);
  for (int y = 0; y < kHeight; ++y) {  // white left of a line rising 3 pixels across for every 2 up
    glScissor(0, y, 20 + y * 3 / 2, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  const size_t n = size_t(kWidth) * kHeight * 4;
  std::vector<uint8_t> drawn(n), shown(n), passed(n);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
  dev.present(kWidth, kHeight, true);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
  dev.endScene({}, true);
  glBindFramebuffer(GL_FRAMEBUFFER, dev.finalTarget().fbo);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, passed.data());
  int between = 0, worstFlat = 0, worstAgainstPass = 0;
  for (int y = 1; y < kHeight - 1; ++y)
    for (int x = 0; x < kWidth; ++x) {
      size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
      int edge = 20 + y * 3 / 2;
      worstAgainstPass = std::max(worstAgainstPass, std::abs(int(shown[i]) - int(passed[i])));
      if (shown[i] > 20 && shown[i] < 235) ++between;
      if (std::abs(x - edge) > 4) worstFlat = std::max(worstFlat, std::abs(int(shown[i]) - int(drawn[i])));
    }
  EXPECT_GT(between, kHeight / 2) << "the edge's stairs shaded in between";
  EXPECT_EQ(worstFlat, 0) << "away from the edge the frame is shown as drawn";
  EXPECT_LE(worstAgainstPass, 1) << "the window shows what the pass makes";
}

TEST_F(ScreenshotTest, ObjectBeyondItsLayersCullDistanceIsNotDrawn) {
  MP_REQUIRE_GL();
  Camera* cam = camera();
  // The array is indexed by layer. far0 stands at the same depth as far8 but on layer 0, which
  // shows that the limit belongs to the layer and not to the distance.
  cam->layerCullDistances[8] = 30;
  MeshRenderer* far8 = box({-4, 0, 40}, Color(1, 0, 0, 1), MaterialKind::Unlit, 8);
  MeshRenderer* near8 = box({4, 0, 25}, Color(1, 0, 0, 1), MaterialKind::Unlit, 8);
  MeshRenderer* far0 = box({0, 4, 40}, Color(0, 1, 0, 1), MaterialKind::Unlit, 0);
  // Four units wide, the boxes cover their sample pixels even at 40 m. near8 then reaches from 23
  // to 27 m in depth, short of its 30 m limit.
  for (MeshRenderer* r : {far8, near8, far0}) r->object().setLocalScale(Vec3(4));
  ASSERT_TRUE(drawFrame());
  expectColor(atWorld(*cam, {-4, 0, 40}), Color(0, 0, 1), "layer 8 at 40 m: culled at 30 m");
  expectColor(atWorld(*cam, {4, 0, 25}), Color(1, 0, 0), "layer 8 at 25 m: drawn");
  expectColor(atWorld(*cam, {0, 4, 40}), Color(0, 1, 0), "layer 0 at 40 m: the far plane applies");
  EXPECT_FALSE(far8->isVisible());
  EXPECT_TRUE(near8->isVisible());
}

// The two boxes share a layer and a limit and differ in distance: one is well inside, the other
// has its centre at 28.5 m, midway between 27 and 30.
TEST_F(ScreenshotTest, ObjectsDissolveNearTheirCullDistanceInsteadOfPopping) {
  MP_REQUIRE_GL();
  Camera* cam = camera();
  cam->layerCullDistances[8] = 30;  // fades over the last 3 m
  box({-3, 0, 20}, Color(1, 0, 0, 1), MaterialKind::Unlit, 8)->object().setLocalScale(Vec3(3));
  box({3, 0, 28.5f}, Color(1, 0, 0, 1), MaterialKind::Unlit, 8)->object().setLocalScale(Vec3(3));
  ASSERT_TRUE(drawFrame());
  // Counts the red pixels in a 2 x 2 unit square around `c`. The square is smaller than the 3 unit
  // face, so no background at the edges lowers the share. `c` has to lie on the front face, 1.5 in
  // front of the box's centre: 20 - 1.5 = 18.5 and 28.5 - 1.5 = 27.
  auto redShare = [&](Vec3 c) {
    Vec3 lo = cam->worldToScreenPoint(c - Vec3(1, 1, 0)), hi = cam->worldToScreenPoint(c + Vec3(1, 1, 0));
    int red = 0, all = 0;
    for (int y = int(lo.y); y < int(hi.y); ++y)
      for (int x = int(lo.x); x < int(hi.x); ++x, ++all) red += at(x, y).r > 0.5f;
    // An empty square gives 0 instead of dividing by zero, and then the checks below fail.
    return all ? float(red) / float(all) : 0.0f;
  };
  EXPECT_GT(redShare({-3, 0, 18.5f}), 0.99f) << "well inside its distance: solid";
  // The bounds are wide because only a partial cover matters: a box that popped would give a share
  // near 0 or 1.
  float half = redShare({3, 0, 27});
  EXPECT_GT(half, 0.2f) << "half way through the fade: partly there";
  EXPECT_LT(half, 0.8f);
}

TEST_F(ScreenshotTest, WhatADissolvingObjectHidesShowsThroughItsGaps) {
  MP_REQUIRE_GL();
  Camera* cam = camera();  // blue background
  cam->layerCullDistances[8] = 30;
  box({0, 0, 28.5f}, Color(1, 0, 0, 1), MaterialKind::Unlit, 8)->object().setLocalScale(Vec3(3));  // half dissolved
  box({0, 0, 36}, Color(0, 1, 0, 1))->object().setLocalScale(Vec3(12));  // solid, behind it
  ASSERT_TRUE(drawFrame());
  Vec3 lo = cam->worldToScreenPoint({-1, -1, 27}), hi = cam->worldToScreenPoint({1, 1, 27});
  int red = 0, green = 0, blue = 0;
  for (int y = int(lo.y); y < int(hi.y); ++y)
    for (int x = int(lo.x); x < int(hi.x); ++x) {
      Color c = at(x, y);
      red += c.r > 0.5f;
      green += c.g > 0.5f;
      blue += c.b > 0.5f;
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0) << "the box behind fills the gaps";
  EXPECT_EQ(blue, 0) << "no gap shows the background: the dissolving box left no depth where it drew nothing";
}

TEST_F(ScreenshotTest, SunLightsFacesTurnedTowardsIt) {
  MP_REQUIRE_GL();
  Camera* cam = camera(Color(0, 0, 0, 1));
  // With a white box and no other light, the ambient value is also the brightness expected of the
  // dark face.
  RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f, 1);
  box({0, 0, 5}, Color(1, 1, 1, 1), MaterialKind::Lit);
  SceneObject* sunObj = engine.createObject("Sun");
  auto* sun = sunObj->addComponent<Light>();
  sun->type = LightType::Directional;
  sun->shadows = LightShadows::None;
  sunObj->setEulerAngles({0, 0, 0});  // shines along +Z, onto the face the camera sees
  ASSERT_TRUE(drawFrame());
  // Taken before the second drawFrame(), which overwrites `pixels`.
  Color lit = atWorld(*cam, {0, 0, 5});
  sunObj->setEulerAngles({0, 180, 0});  // now from behind the box
  ASSERT_TRUE(drawFrame());
  Color dark = atWorld(*cam, {0, 0, 5});
  EXPECT_GT(lit.r, 0.9f);
  EXPECT_NEAR(dark.r, 0.1f, 0.05f) << "only ambient light reaches the face turned away";
}

TEST_F(ScreenshotTest, FogBlendsFarObjectsTowardsItsColour) {
  MP_REQUIRE_GL();
  Camera* cam = camera(Color(0, 0, 0, 1));
  // These are static; the fixture's constructor resets them before the next test.
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color(1, 1, 1, 1);
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogStartDistance = 0;
  // Black boxes in white fog make the red channel the fog share itself. Linear from 0 to 100 m,
  // that is roughly distance / 100: about 0.1 for the near box and 0.85 to 0.9 for the far one,
  // whose front face is at 85 m.
  RenderSettings::fogEndDistance = 100;
  box({-3, 0, 10}, Color(0, 0, 0, 1))->object().setLocalScale(Vec3(2));
  box({30, 0, 90}, Color(0, 0, 0, 1))->object().setLocalScale(Vec3(10));
  ASSERT_TRUE(drawFrame());
  float nearFog = atWorld(*cam, {-3, 0, 10}).r, farFog = atWorld(*cam, {30, 0, 90}).r;
  EXPECT_LT(nearFog, 0.25f);
  EXPECT_GT(farFog, 0.8f);
}

TEST_F(ScreenshotTest, SkyFillsOnlyWhatNothingCoversAndShowsThroughWhatBlends) {
  MP_REQUIRE_GL();
  Camera* cam = camera();
  cam->clearFlags = CameraClear::Skybox;
  RenderSettings::skybox = std::make_shared<Material>(MaterialKind::Skybox, Color(0.2f, 0.4f, 0.9f, 1));
  // Both orders of near and far, so whichever material draws last, one pair shows a fault.
  box({-2, 0, 5}, Color(1, 0, 0, 1));
  box({-2, 0, 9}, Color(0, 1, 0, 1))->object().setLocalScale(Vec3(3));
  box({2, 0, 5}, Color(0, 1, 0, 1));
  box({2, 0, 9}, Color(1, 0, 0, 1))->object().setLocalScale(Vec3(3));
  // A shadowing sun, so the shadow pass runs before the sky as in a level.
  SceneObject* sunObj = engine.createObject("Sun");
  sunObj->setEulerAngles({50, 20, 0});
  sunObj->addComponent<Light>()->shadows = LightShadows::Hard;
  // Half-see-through white with only sky behind it: it blends over the sky.
  box({0, 2.4f, 6}, Color(1, 1, 1, 0.5f), MaterialKind::Particle);
  ASSERT_TRUE(drawFrame());
  expectColor(atWorld(*cam, {-2, 0, 5}), Color(1, 0, 0), "red in front of green");
  expectColor(atWorld(*cam, {2, 0, 5}), Color(0, 1, 0), "green in front of red");
  Color sky = at(kWidth / 2, kHeight - 2);
  EXPECT_GT(sky.b, 0.5f) << "the sky fills what nothing covers";
  Color veil = atWorld(*cam, {0, 2.4f, 5.5f}), beside = atWorld(*cam, {1.6f, 2.4f, 5.5f});
  EXPECT_GT(beside.b, 0.5f) << "sky beside the veil";
  EXPECT_GT(veil.r, beside.r + 0.2f) << "the sky is drawn before what blends over it";
  EXPECT_LT(veil.r, 0.95f) << "and shows through it";
}

TEST_F(ScreenshotTest, GltfModelDrawsWithItsOwnMaterials) {
  MP_REQUIRE_GL();
  Camera* cam = camera(Color(0, 0, 1, 1));
  SceneObject* sunObj = engine.createObject("Sun");
  sunObj->setEulerAngles({30, -60, 0});
  sunObj->addComponent<Light>();
  SceneObject* bus = engine.createObject("Bus");
  bus->setPosition({0, -1.6f, 16});
  bus->setEulerAngles({0, 90, 0});  // front to the right: its door side (+X) faces the camera
  // No material is set on this renderer, so the colours checked below have to come from the model.
  auto* r = bus->addComponent<MeshRenderer>();
  r->setMesh(Mesh::load(std::string(MP_CONTENT_DIR) + "/models/bus_body.glb"));
  ASSERT_TRUE(drawFrame());
  // z 14.7 is 1.3 in front of the bus's centre line at 16, on the side facing the camera. With the
  // bus at y -1.6, the two samples are 1.0 and 2.3 above its origin.
  Color paint = atWorld(*cam, {-1.0f, -0.6f, 14.7f});  // lower body, between the doors
  Color glass = atWorld(*cam, {-1.0f, 0.7f, 14.7f});   // the window band above it
  EXPECT_GT(paint.r, 0.5f);
  EXPECT_GT(paint.r, paint.b + 0.3f) << "yellow paint";
  EXPECT_LT(glass.r, 0.45f) << "dark glass";
  // Compared with the paint as well, so the check does not rest on the exact light level.
  EXPECT_LT(glass.r, paint.r - 0.2f);
  expectColor(atWorld(*cam, {0, 4, 16}), Color(0, 0, 1), "background above the roof");
}

// GUI rectangles count y from the top of the screen, so this label is at the top, while at()
// counts rows from the bottom.
struct FpsLabel : Behaviour {
  void onGui() override {
    GuiStyle s;
    s.fontSize = 40;
    s.color = Color(1, 1, 1, 1);
    Gui::label(Rect(0, 0, kWidth, 60), "WWW", s);
  }
};

TEST_F(ScreenshotTest, CanvasCoversTheSceneAndLabelsDrawOverTheCanvas) {
  MP_REQUIRE_GL();
  UiSystem ui(&renderer);
  camera();
  box({0, 0, 20}, Color(1, 0, 0, 1))->object().setLocalScale(Vec3(10));
  SceneObject* canvas = engine.createObject("Canvas");
  canvas->addComponent<RectTransform>();
  canvas->addComponent<Canvas>();
  SceneObject* bottom = engine.createObject("BottomHalf", canvas);
  auto* rt = bottom->addComponent<RectTransform>();
  // Anchors from 0 to 0.5 with no extra size make the image exactly the lower half of the canvas:
  // rows 0 to 59 of 120.
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0.5f};
  rt->sizeDelta = {0, 0};
  bottom->addComponent<Image>()->color = Color(0, 0, 0, 1);
  engine.createObject("Overlay")->addComponent<FpsLabel>();
  ASSERT_TRUE(drawFrame());
  expectColor(at(kWidth / 2, kHeight / 4), Color(0, 0, 0), "the image covers the lower half");
  // Row 70 is above the image's edge at 60 and below row 75, where the search for the label
  // starts.
  expectColor(at(kWidth / 2, kHeight / 2 + 10), Color(1, 0, 0), "the scene shows above it, below the label");
  int bright = 0;  // the label: white ink in its band at the top
  for (int y = kHeight - 45; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bright += at(x, y).g > 0.8f;
  // Green picks out the ink: the red box, the black image and the blue background have none.
  EXPECT_GT(bright, 50);
}

}  // namespace
}  // namespace mp::test
