// Toggle and slider values and their change events, from code and from pointers.

#include <vector>

#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/ui_fixture.h"

namespace mp::test {
namespace {

using WidgetsTest = UiFixture;

// Checks the values that toggles and sliders store and the change events they send. Each test
// attaches a listener that records what it receives, then changes the value from code or by
// pointer and compares the record with the stored value. The silent setters are used to reach a
// start state, and one test writes the field directly to cover the clamp on waking.
TEST_F(WidgetsTest, ToggleNotifiesEveryChangeFromCodeAndClicksOnly) {
  SceneObject* c = canvas();
  SceneObject* t = element(c, "Fog", {});
  SceneObject* check = element(t, "Checkmark", {});
  auto* toggle = t->addComponent<Toggle>();
  toggle->graphic = check->getComponent<Image>();
  toggle->setIsOnWithoutNotify(false);
  std::vector<bool> seen;
  toggle->onValueChanged.addListener([&](bool on) { seen.push_back(on); });

  toggle->setIsOn(true);   // fires: a change from code
  toggle->setIsOn(true);   // no change, no event
  // The check mark covers the same square as the toggle and has an image too, so the click has to
  // reach the toggle through its child.
  clickCentre(t);          // flips to off
  // Changes the value back to on without an event: the record keeps two entries, yet isOn and the
  // check mark follow.
  toggle->setIsOnWithoutNotify(true);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(toggle->isOn);
  EXPECT_TRUE(check->getComponent<Image>()->enabled()) << "the check mark shows the state";
  toggle->setIsOn(false);
  EXPECT_FALSE(check->getComponent<Image>()->enabled());

  toggle->setInteractable(false);
  clickCentre(t);
  EXPECT_FALSE(toggle->isOn) << "a disabled toggle ignores clicks";
}

TEST_F(WidgetsTest, SliderClampsAndRoundsBeforeStoringAndNotifying) {
  struct Case {
    const char* what;
    float min, max;
    bool whole;
    float start, set;
    float expected;
    bool fires;
  };
  // The event depends on the value after clamping and rounding. Setting 2 on a 0..1 slider that
  // already holds 1 gives 1 again, so nothing fires. With limits 1 and 0 the larger one still acts
  // as the upper bound, so 9 becomes 1.
  const Case cases[] = {
      {"inside the range", 0, 1, false, 0, 0.25f, 0.25f, true},
      {"above the range", 0, 1, false, 0, 3, 1, true},
      {"below the range", 10, 500, false, 100, -5, 10, true},
      {"whole numbers round", 0, 10, true, 0, 3.6f, 4, true},
      {"clamped to the value it has", 0, 1, false, 1, 2, 1, false},
      {"reversed limits still clamp", 1, 0, false, 0.5f, 9, 1, true},
  };
  SceneObject* c = canvas();
  for (const Case& k : cases) {
    auto* s = element(c, k.what, {})->addComponent<Slider>();
    s->minValue = k.min;
    s->maxValue = k.max;
    s->wholeNumbers = k.whole;
    // The start value is set silently and before the listener is attached, so the record holds
    // only what setValue() causes.
    s->setValueWithoutNotify(k.start);
    std::vector<float> seen;
    s->onValueChanged.addListener([&](float v) { seen.push_back(v); });
    s->setValue(k.set);
    EXPECT_FLOAT_EQ(s->value, k.expected) << k.what;
    EXPECT_EQ(seen.size(), k.fires ? 1u : 0u) << k.what;
    // A failed EXPECT does not stop the test, so the empty check keeps seen[0] from being read
    // when no event came.
    if (k.fires && !seen.empty()) {
      EXPECT_FLOAT_EQ(seen[0], k.expected) << k.what;
    }
  }
}

TEST_F(WidgetsTest, SliderValueLoadedOutsideItsRangeIsClampedWhenItWakes) {
  SceneObject* c = canvas();
  SceneObject* o = engine.createObject("Detached", nullptr);
  // On an active object the slider could wake as soon as it is added, before its limits are set.
  // Waking is put off until setActive(true), when 0 is found below the minimum of 50 and raised to
  // it.
  o->setActive(false);  // fields are set before it wakes, as content does
  o->setParent(c, false);
  o->addComponent<RectTransform>();
  auto* s = o->addComponent<Slider>();
  s->minValue = 50;
  s->maxValue = 1000;
  // Written straight to the field, past the clamping in setValue().
  s->value = 0;
  o->setActive(true);
  EXPECT_FLOAT_EQ(s->value, 50);
}

TEST_F(WidgetsTest, SliderFollowsThePointerAlongItsAreaAndMovesItsFill) {
  SceneObject* c = canvas();
  SceneObject* so = element(c, "Volume", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 20}});  // x 100..500
  SceneObject* area = element(so, "FillArea", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}}, false);
  SceneObject* fill = element(area, "Fill", {{0, 0}, {0, 1}, {0, .5f}, {0, 0}, {0, 0}});
  auto* s = so->addComponent<Slider>();
  s->fillRect = fill->getComponent<RectTransform>();
  s->minValue = 0;
  s->maxValue = 2;
  std::vector<float> seen;
  s->onValueChanged.addListener([&](float v) { seen.push_back(v); });

  // (200 - 100) / 400 is 0.25 of the way, and times the maximum of 2 that gives 0.5. The fill then
  // takes a quarter of the 400 wide area, 100 pixels.
  ui.pointer(0, {200, 110}, true);  // a quarter along
  ui.processEvents();
  EXPECT_NEAR(s->value, 0.5f, 1e-4f);
  expectRect(screenRect(fill), {100, 100, 100, 20}, "fill covers a quarter");
  ui.pointerMove(0, {900, 110});  // dragged past the end
  ui.pointer(0, {900, 110}, false);
  ui.processEvents();
  EXPECT_FLOAT_EQ(s->value, 2);
  // One event for the press and one for the drag to the end. The release at the same spot changes
  // nothing and adds none.
  EXPECT_EQ(seen.size(), 2u);
  expectRect(screenRect(fill), {100, 100, 400, 20}, "fill covers all");
}

}  // namespace
}  // namespace mp::test
