// Text layout with the default font, and the label pass, headless.

#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

namespace mp::test {
namespace {

using TextTest = UiFixture;

// Checks how Text breaks and aligns its lines, and how labels drawn from onGui are collected. The
// layout tests set fields on a Text and inspect the lines and glyph rectangles that layout()
// returns, without running a frame. The label test does need engine frames, since they are what
// calls onGui.
TEST_F(TextTest, WrappedTextStaysInsideItsBoxAndAlignmentMovesIt) {
  ASSERT_NE(Font::defaultFont(), nullptr) << "DejaVu Sans is installed with fonts-dejavu-core";
  SceneObject* c = canvas();
  auto* t = element(c, "Label", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {120, 200}}, false)->addComponent<Text>();
  t->text = "quick brown fox jumps over";
  t->fontSize = 20;
  TextLayout l = t->layout();
  ASSERT_GE(l.lines.size(), 2u) << "wider than 120 units: it wraps";
  for (auto& g : l.glyphs) EXPECT_LE(g.rect.x + g.rect.width, 120.5f);
  for (auto& line : l.lines) EXPECT_NE(line.front(), ' ') << "breaks eat the space: \"" << line << "\"";

  t->alignment = TextAnchor::UpperRight;
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  t->text = "ab";
  TextLayout right = t->layout();
  ASSERT_EQ(right.lines.size(), 1u);
  // The rightmost glyph edge stands for the end of the line. The ink of a letter can stop short of
  // its advance width, so 3 units of slack are allowed.
  float maxX = 0;
  for (auto& g : right.glyphs) maxX = std::max(maxX, g.rect.x + g.rect.width);
  EXPECT_NEAR(maxX, 120, 3) << "right-aligned ink ends at the box's right edge";
  EXPECT_GT(t->preferredWidth(), 0);
}

TEST_F(TextTest, NewlinesBreakLinesEvenWithoutWrapping) {
  SceneObject* c = canvas();
  auto* t = element(c, "Label", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {500, 500}}, false)->addComponent<Text>();
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  t->text = "Game Win\nTimer";
  auto l = t->layout();
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_EQ(l.lines[0], "Game Win");
  EXPECT_EQ(l.lines[1], "Timer");
}

// Draws one fixed label per onGui call and counts the calls, so the test can compare the number of
// passes with the number of labels kept.
struct Overlay : Behaviour {
  int calls = 0;
  void onGui() override {
    ++calls;
    Gui::label(Rect(0, 0, 800, 40), "16.7 ms (60 fps)", GuiStyle{40, TextAnchor::UpperLeft, Color(0, 0, 0, 1)});
  }
};

TEST_F(TextTest, LabelPassRunsEveryFrameAndKeepsOnlyThatFramesLabels) {
  auto* o = engine.createObject("FPS")->addComponent<Overlay>();
  engine.frame(1.0 / 60);
  engine.frame(1.0 / 60);
  EXPECT_EQ(o->calls, 2);
  // Two frames each drew one label. A list that was not restarted for every frame would hold 2
  // here.
  ASSERT_EQ(Gui::labels().size(), 1u) << "labels of earlier frames are gone";
  EXPECT_EQ(Gui::labels()[0].text, "16.7 ms (60 fps)");
  EXPECT_EQ(Gui::labels()[0].style.fontSize, 40);
}

}  // namespace
}  // namespace mp::test
