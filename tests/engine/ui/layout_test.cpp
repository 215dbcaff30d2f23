// Anchors, pivots, canvas scaling and the conversions between screen and local space.

#include <cmath>

#include "tests/engine/ui/ui_fixture.h"

namespace mp::test {
namespace {

using LayoutTest = UiFixture;

// Each placement lists the lower anchor, upper anchor, pivot, offset and size delta. Anchors are
// fractions of the parent, and the size delta is added to the span between them. For the top-right
// case the anchor is (800, 600), the offset moves the pivot to (790, 590), and a 50 x 50 box
// hanging from its top-right corner starts at (740, 540).
TEST_F(LayoutTest, AnchorsPivotsAndOffsetsPlaceElementsOnTheScreen) {
  struct Case {
    const char* what;
    Placement p;
    Rect expected;  // screen pixels, origin bottom-left, 800 x 600
  };
  const Case cases[] = {
      {"centred point, centred pivot", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}}, {350, 275, 100, 50}},
      {"bottom-left corner, pivot at its corner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {10, 20, 100, 50}},
      {"top-right corner, inset by the offset", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}}, {740, 540, 50, 50}},
      {"stretched both ways, shrunk by sizeDelta", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}}, {10, 10, 780, 580}},
      {"stretched horizontally, moved up", {{0, .5f}, {1, .5f}, {.5f, .5f}, {0, 100}, {0, 40}}, {0, 380, 800, 40}},
      {"pivot off the centre shifts the rectangle", {{.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 50}}, {400, 250, 100, 50}},
  };
  SceneObject* c = canvas();
  // The elements pile up on one canvas, which is harmless because each is placed against the
  // canvas and not against its siblings.
  for (const Case& k : cases) expectRect(screenRect(element(c, k.what, k.p)), k.expected, k.what);
}

TEST_F(LayoutTest, ChildAnchorsFollowTheParentRectangle) {
  SceneObject* c = canvas();
  SceneObject* panel = element(c, "Panel", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200}});
  // The panel spans x 100 to 300, so anchors from 0.5 to 1 with no size delta give x 200 to 300 at
  // the panel's full height. Once the panel starts at 300, the same anchors give 300 + 100 = 400.
  SceneObject* right = element(panel, "RightHalf", {{.5f, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
  expectRect(screenRect(right), {200, 100, 100, 200}, "right half of the panel");
  // Moving the parent moves the child on the next query: layout is brought up to date on demand.
  panel->getComponent<RectTransform>()->anchoredPosition = {300, 100};
  expectRect(screenRect(right), {400, 100, 100, 200}, "after the panel moved");
}

TEST_F(LayoutTest, ScaleFactorFollowsTheScreenAgainstTheReference) {
  struct Case {
    int w, h;
    float match;
    float expected;
    ScreenMatchMode mode = ScreenMatchMode::MatchWidthOrHeight;
  };
  // Two ratios decide the result, width / 800 and height / 600. At 1600 x 600 they are 2 and 1,
  // and an even blend in log space gives the square root of 2 x 1. At 600 x 1600 they are 0.75 and
  // about 2.67: Expand takes the smaller, Shrink the larger.
  const Case cases[] = {
      {1600, 600, 0, 2},                    // width doubled, width matched
      {1600, 600, 1, 1},                    // height unchanged, height matched
      {1600, 600, 0.5f, std::sqrt(2.0f)},   // halfway blends in log space
      {400, 300, 0.5f, 0.5f},               // both halved
      // Expand fits the whole reference: the smaller ratio, whichever way the screen is turned.
      {1600, 600, 0.5f, 1, ScreenMatchMode::Expand},
      {600, 1600, 0.5f, 0.75f, ScreenMatchMode::Expand},
      {400, 300, 0, 0.5f, ScreenMatchMode::Expand},
      {600, 1600, 0.5f, 1600.0f / 600.0f, ScreenMatchMode::Shrink},
  };
  SceneObject* c = canvas();
  auto* cv = c->getComponent<Canvas>();
  cv->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  cv->referenceResolution = {800, 600};
  for (const Case& k : cases) {
    // One canvas serves all the cases, so the factor must follow the new screen size on the next
    // query. Match and mode are set every time so that nothing carries over from the case before.
    Screen::setResolution(k.w, k.h, false);
    cv->matchWidthOrHeight = k.match;
    cv->screenMatchMode = k.mode;
    EXPECT_NEAR(cv->scaleFactor(), k.expected, 1e-4f) << k.w << "x" << k.h << " match " << k.match << " mode " << int(k.mode);
  }
}

TEST_F(LayoutTest, ScaledCanvasScalesPositionsAndSizes) {
  SceneObject* c = canvas();
  auto* cv = c->getComponent<Canvas>();
  cv->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  // Both ratios are 2, so the result does not depend on how width and height are weighed.
  cv->referenceResolution = {400, 300};  // the 800 x 600 screen is twice that
  SceneObject* e = element(c, "E", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {100, 50}});
  expectRect(screenRect(e), {20, 20, 200, 100}, "scaled by 2");
  auto* rt = e->getComponent<RectTransform>();
  EXPECT_NEAR(rt->rect().width, 100, 1e-4f) << "local size stays in canvas units";
}

TEST_F(LayoutTest, ScreenAndLocalConversionsInvertEachOtherOnRotatedElements) {
  SceneObject* c = canvas();
  SceneObject* e = element(c, "Bar", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 20}});
  e->setLocalEulerAngles({0, 0, 90});  // now tall and thin on screen
  auto* rt = e->getComponent<RectTransform>();
  // The points lie inside the bar, whose local half-extents are 100 and 10, and off its axes, so
  // swapped or mirrored coordinates on one side of the round trip would show.
  for (Vec2 local : {Vec2(0, 0), Vec2(90, 5), Vec2(-50, -9)}) {
    Vec2 back = rt->screenToLocal(rt->localToScreen(local));
    EXPECT_NEAR(back.x, local.x, 1e-3f);
    EXPECT_NEAR(back.y, local.y, 1e-3f);
  }
  // Turned about its centre at (400, 300), the bar covers x 390 to 410 and y 200 to 400. Unrotated
  // it would cover x 300 to 500, which is why (490, 300) must now miss.
  EXPECT_TRUE(rt->containsScreenPoint({400, 390})) << "along the rotated long side";
  EXPECT_FALSE(rt->containsScreenPoint({490, 300})) << "where the unrotated bar would have been";
  expectRect(screenRect(e), {390, 200, 20, 200}, "bounds of the rotated bar");
}

// Covers two separate reasons for refusal: an object with no RectTransform at all, and one that
// has it but sits under no canvas.
TEST_F(LayoutTest, ScreenRectOfNeedsAnElementOnACanvas) {
  Rect r;
  SceneObject* plain = engine.createObject("NotUi");
  EXPECT_FALSE(screenRectOf(*plain, r));
  SceneObject* loose = engine.createObject("Loose");
  loose->addComponent<RectTransform>();
  EXPECT_FALSE(screenRectOf(*loose, r)) << "a rectangle without a canvas has no place on screen";
}

}  // namespace
}  // namespace mp::test
