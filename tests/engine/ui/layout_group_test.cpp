// Layout groups: rows, columns and grids with spacing, padding, alignment and
// content sizing.

#include "engine/ui/layout_group.h"
#include "tests/engine/ui/ui_fixture.h"

namespace mp::test {
namespace {

class LayoutGroupTest : public UiFixture {
 protected:
  // A 400 x 300 panel whose bottom-left corner is at (100, 100) on the screen.
  SceneObject* panel() { return element(canvas(), "Panel", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 300}}); }
  SceneObject* kid(SceneObject* parent, const std::string& name, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
    return element(parent, name, {{0.5f, 0.5f}, {0.5f, 0.5f}, pivot, {0, 0}, size});
  }
};

TEST_F(LayoutGroupTest, ARowPlacesChildrenLeftToRightWithSpacingAndPadding) {
  SceneObject* p = panel();
  auto* row = p->addComponent<HorizontalLayoutGroup>();
  row->spacing = 10;
  row->padding = {20, 0, 30, 0};  // left, right, top, bottom
  SceneObject* a = kid(p, "A", {50, 40});
  SceneObject* hidden = kid(p, "Hidden", {500, 500});
  hidden->setActive(false);
  SceneObject* b = kid(p, "B", {60, 20}, {0, 0});  // a pivot off the centre keeps the rectangle in place
  // Panel top is at y 400; padding puts the first child's top at 370, left at 120.
  expectRect(screenRect(a), {120, 330, 50, 40}, "first child");
  expectRect(screenRect(b), {180, 350, 60, 20}, "inactive children take no room");
  EXPECT_EQ(row->preferredSize(), Vec2(20 + 50 + 10 + 60, 30 + 40));
}

TEST_F(LayoutGroupTest, AColumnStacksTopToBottomAndCanStretchAcrossAndCentre) {
  SceneObject* p = panel();
  auto* col = p->addComponent<VerticalLayoutGroup>();
  col->spacing = 5;
  col->childForceExpandWidth = true;
  col->padding = {10, 10, 0, 0};
  col->childAlignment = TextAnchor::MiddleCenter;
  SceneObject* a = kid(p, "A", {50, 40});
  SceneObject* b = kid(p, "B", {50, 60});
  // Block of 105 high centred in 300: top at 400 - 97.5.
  expectRect(screenRect(a), {110, 262.5f, 380, 40}, "stretched to the inner width, centred vertically");
  expectRect(screenRect(b), {110, 197.5f, 380, 60}, "under the first, 5 apart");
}

TEST_F(LayoutGroupTest, AGridFillsRowsFromTheTopLeftAndSizesItselfToItsContent) {
  struct Case {
    int count, constraint;
    Vec2 expectedSize;
    Rect lastCell;  // screen rectangle of the last child
  };
  const Case cases[] = {
      // 400 wide, cells 80 + spacing 10, padding 5 each side: (390 + 10) / 90 = 4 columns.
      {6, 0, {5 + 4 * 80 + 3 * 10 + 5, 5 + 2 * 50 + 10 + 5}, {100 + 5 + 90, 400 - 5 - 60 - 50, 80, 50}},
      {3, 2, {5 + 2 * 80 + 10 + 5, 5 + 2 * 50 + 10 + 5}, {105, 400 - 5 - 60 - 50, 80, 50}},
      {1, 0, {5 + 80 + 5, 5 + 50 + 5}, {105, 400 - 5 - 50, 80, 50}},
  };
  for (const Case& c : cases) {
    SceneObject* p = element(canvas(), "Grid", {{0, 1}, {0, 1}, {0, 1}, {100, -200}, {400, 10}});
    auto* grid = p->addComponent<GridLayoutGroup>();
    grid->cellSize = {80, 50};
    grid->spacing = {10, 10};
    grid->padding = {5, 5, 5, 5};
    grid->constraintCount = c.constraint;
    grid->fitHeight = true;
    SceneObject* last = nullptr;
    for (int i = 0; i < c.count; ++i) last = kid(p, std::to_string(i), {1, 1});
    Rect r = screenRect(p);
    EXPECT_NEAR(r.height, c.expectedSize.y, 1e-3f) << c.count << " children: height fits the rows";
    EXPECT_NEAR(grid->preferredSize().x, c.expectedSize.x, 1e-3f) << c.count << " children";
    expectRect(screenRect(last), c.lastCell, std::to_string(c.count) + " children: last cell");
    engine.destroy(p->parent());
    engine.frame(1.0 / 60);
  }
}

TEST_F(LayoutGroupTest, NestedFittingGroupsMeasureTheirChildren) {
  SceneObject* p = panel();
  auto* col = p->addComponent<VerticalLayoutGroup>();
  col->spacing = 0;
  SceneObject* row = kid(p, "Row", {1, 1});
  auto* h = row->addComponent<HorizontalLayoutGroup>();
  h->fitWidth = h->fitHeight = true;
  h->spacing = 4;
  kid(row, "X", {30, 30});
  kid(row, "Y", {30, 45});
  SceneObject* under = kid(p, "Under", {10, 10});
  expectRect(screenRect(row), {100, 400 - 45, 64, 45}, "the row takes its children's size");
  expectRect(screenRect(under), {100, 400 - 55, 10, 10}, "the column places the next child under the fitted row");
}

}  // namespace
}  // namespace mp::test
