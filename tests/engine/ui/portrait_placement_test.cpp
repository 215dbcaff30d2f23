// A portrait placement: applied while the screen is taller than wide, the
// landscape one restored on a live turn back, a grid's columns and a panel's
// scale switched with it.

#include "engine/ui/layout_group.h"
#include "engine/ui/portrait_placement.h"
#include "tests/engine/ui/ui_fixture.h"

namespace mp::test {
namespace {

class PortraitPlacementTest : public UiFixture {};

TEST_F(PortraitPlacementTest, TurningTheScreenSwapsPlacementScaleAndColumnsBothWays) {
  SceneObject* c = canvas();
  // Landscape: a 400 x 100 strip of four 100 x 100 cells, bottom-left at (200, 250).
  SceneObject* strip = element(c, "Strip", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100}});
  auto* grid = strip->addComponent<GridLayoutGroup>();
  grid->constraintCount = 4;
  SceneObject* cells[4];
  for (int i = 0; i < 4; ++i) cells[i] = element(strip, "Cell", {});
  auto* pp = strip->addComponent<PortraitPlacement>();
  // Portrait: a 200 x 200 square of two columns, pinned to the top, drawn twice as large.
  pp->anchorMin = pp->anchorMax = {0.5f, 1};
  pp->pivot = {0.5f, 1};
  pp->anchoredPosition = {0, -10};
  pp->sizeDelta = {200, 200};
  pp->scale = 2;
  pp->gridColumns = 2;

  struct Step {
    int w, h;
    Rect strip, lastCell;
  };
  const Step steps[] = {
      {800, 600, {200, 250, 400, 100}, {500, 250, 100, 100}},
      {600, 800, {100, 390, 400, 400}, {300, 390, 200, 200}},  // top at 800 - 10, doubled
      {600, 900, {100, 490, 400, 400}, {300, 490, 200, 200}},  // a taller portrait keeps portrait
      {800, 600, {200, 250, 400, 100}, {500, 250, 100, 100}},  // and back, exactly as before
  };
  for (const Step& s : steps) {
    Screen::setResolution(s.w, s.h, false);
    Canvas::forceUpdateCanvases();
    const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
    expectRect(screenRect(strip), s.strip, "strip at " + at);
    expectRect(screenRect(cells[3]), s.lastCell, "last cell at " + at);
  }
  EXPECT_EQ(grid->constraintCount, 4);
}

TEST_F(PortraitPlacementTest, AScaledPanelStillCoversWhatItsAnchorsSpan) {
  SceneObject* c = canvas();
  // A panel over the whole screen less 20 units at the top, with a 50 x 50 close button in its top-right corner.
  SceneObject* panel = element(c, "Panel", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -10}, {0, -20}});
  SceneObject* close = element(panel, "Close", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50}});
  auto* pp = panel->addComponent<PortraitPlacement>();
  pp->anchorMin = {0, 0};
  pp->anchorMax = {1, 1};
  pp->pivot = {0.5f, 0.5f};
  pp->anchoredPosition = {0, -20};
  pp->sizeDelta = {0, -20};  // in the panel's own units: 40 screen units at 2x
  pp->scale = 2;

  struct Step {
    int w, h;
    Rect panel, close;
  };
  const Step steps[] = {
      {800, 600, {0, 0, 800, 580}, {750, 530, 50, 50}},
      {600, 800, {0, 0, 600, 760}, {500, 660, 100, 100}},  // the span kept, the button doubled
      {600, 1000, {0, 0, 600, 960}, {500, 860, 100, 100}},
      {800, 600, {0, 0, 800, 580}, {750, 530, 50, 50}},
  };
  for (const Step& s : steps) {
    Screen::setResolution(s.w, s.h, false);
    Canvas::forceUpdateCanvases();
    const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
    expectRect(screenRect(panel), s.panel, "panel at " + at);
    expectRect(screenRect(close), s.close, "close at " + at);
  }
}

TEST_F(PortraitPlacementTest, AKeptRectChangesOnlyScaleAndColumns) {
  SceneObject* c = canvas();
  // A centred 200 x 100 card, its rectangle whatever it is when layout first sees it.
  SceneObject* card = element(c, "Card", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 50}, {200, 100}});
  auto* grid = card->addComponent<GridLayoutGroup>();
  grid->constraintCount = 4;
  auto* pp = card->addComponent<PortraitPlacement>();
  pp->keepRect = true;
  pp->sizeDelta = {10, 10};  // not used
  pp->scale = 1.5f;
  pp->gridColumns = 2;
  Screen::setResolution(600, 800, false);
  Canvas::forceUpdateCanvases();
  expectRect(screenRect(card), {150, 375, 300, 150}, "card upright");
  EXPECT_EQ(grid->constraintCount, 2);
  Screen::setResolution(800, 600, false);
  Canvas::forceUpdateCanvases();
  expectRect(screenRect(card), {300, 300, 200, 100}, "card sideways");
  EXPECT_EQ(grid->constraintCount, 4);
}

TEST_F(PortraitPlacementTest, PressesFollowThePortraitPlacement) {
  SceneObject* c = canvas();
  SceneObject* b = element(c, "Button", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}});
  auto* pp = b->addComponent<PortraitPlacement>();
  pp->anchorMin = pp->anchorMax = pp->pivot = {1, 1};
  pp->anchoredPosition = {-10, -10};
  pp->sizeDelta = {50, 50};
  Screen::setResolution(600, 800, false);
  Canvas::forceUpdateCanvases();
  EXPECT_TRUE(b->getComponent<RectTransform>()->containsScreenPoint({565, 765}));
  EXPECT_FALSE(b->getComponent<RectTransform>()->containsScreenPoint({35, 35}));
}

}  // namespace
}  // namespace mp::test
