// Pointer routing: topmost target, clicks, press cancelled by drags, touch
// buttons held while another finger drags, masks.

#include "engine/core/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/scroll_rect.h"
#include "tests/engine/ui/ui_fixture.h"

namespace mp::test {
namespace {

// Sends presses, moves and releases to the UI system and checks which element reacts. Tests place
// elements by known pixel ranges, feed pointer events with an id per finger, and call
// processEvents() before they look at counters or state. Buttons, scroll views and event triggers
// report through listeners that write into locals of the test, so the counters show both who was
// called and how often.
class PointerEventsTest : public UiFixture {
 protected:
  /// A button that counts its clicks.
  Button* button(SceneObject* parent, const std::string& name, const Placement& p, int& clicks) {
    auto* b = element(parent, name, p)->addComponent<Button>();
    // The listener keeps a reference to the caller's counter, so that counter has to outlive every
    // click sent to the button.
    b->onClick.addListener([&clicks] { ++clicks; });
    return b;
  }
};

TEST_F(PointerEventsTest, ClickReachesTheTopmostButtonNotTheOneBehind) {
  SceneObject* c = canvas();
  int back = 0, front = 0;
  button(c, "Back", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100}}, back);   // x 100..300
  button(c, "Front", {{0, 0}, {0, 0}, {0, 0}, {200, 100}, {200, 100}}, front); // x 200..400, drawn later
  click({250, 150});  // both overlap here
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 0);
  click({150, 150});  // only the back one
  EXPECT_EQ(back, 1);
  EXPECT_EQ(front, 1);
}

TEST_F(PointerEventsTest, HigherSortingOrderWinsOverCreationOrder) {
  int top = 0, bottom = 0;
  // Both buttons use the default placement, the same 100 x 100 square around (400, 300), so only
  // the sorting order of their canvases can decide the click.
  button(canvas(5, "Overlay"), "Top", {}, top);
  button(canvas(0, "Base"), "Bottom", {}, bottom);  // created later, drawn below
  click({400, 300});
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 0);
}

TEST_F(PointerEventsTest, WhatStopsAndWhatPassesAClick) {
  struct Case {
    const char* what;
    bool frontRaycastTarget;
    bool frontInteractable;
    int expectFront, expectBack;
  };
  // Being hit and reacting are separate: a disabled button's image still takes the hit, so neither
  // counter moves, while an image that is no raycast target is passed over even though its button
  // is interactable.
  const Case cases[] = {
      {"an interactable front button takes it", true, true, 1, 0},
      {"a disabled front button still blocks the one behind", true, false, 0, 0},
      {"a front graphic that is no raycast target lets it through", false, true, 0, 1},
  };
  for (const Case& k : cases) {
    SceneObject* c = canvas();
    int back = 0, front = 0;
    button(c, "Back", {}, back);
    Button* f = button(c, "Front", {}, front);
    f->object().getComponent<Image>()->raycastTarget = k.frontRaycastTarget;
    f->setInteractable(k.frontInteractable);
    click({400, 300});
    EXPECT_EQ(front, k.expectFront) << k.what;
    EXPECT_EQ(back, k.expectBack) << k.what;
    c->setActive(false);  // out of the way of the next case
  }
}

TEST_F(PointerEventsTest, ReleaseAwayFromThePressedButtonIsNoClick) {
  SceneObject* c = canvas();
  int a = 0, b = 0;
  button(c, "A", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}}, a);
  // B covers x 100..105, so the release at 102 is on B while the press at 50 was on A. A click
  // needs both on the same button, and neither gets one.
  button(c, "B", {{0, 0}, {0, 0}, {0, 0}, {100, 0}, {5, 100}}, b);  // narrow, no drag handler
  ui.pointer(0, {50, 50}, true);
  ui.pointer(0, {102, 50}, false);  // released on B
  ui.processEvents();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

TEST_F(PointerEventsTest, ButtonLooksPressedOnlyWhileHeld) {
  SceneObject* c = canvas();
  int clicks = 0;
  Button* b = button(c, "B", {}, clicks);
  Image* img = b->object().getComponent<Image>();
  ui.pointer(0, {400, 300}, true);
  ui.processEvents();
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(img->tint(), b->pressedColor);
  ui.pointer(0, {400, 300}, false);
  ui.processEvents();
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(img->tint(), b->normalColor);
  // No processEvents() follows, so the disabled colour has to be applied by the setter itself.
  b->setInteractable(false);
  EXPECT_EQ(img->tint(), b->disabledColor);
}

TEST_F(PointerEventsTest, RemovedListenerIsNotCalledAndOthersStay) {
  SceneObject* c = canvas();
  int kept = 0, removed = 0;
  Button* b = button(c, "B", {}, kept);
  int id = b->onClick.addListener([&] { ++removed; });
  clickCentre(&b->object());
  // The id returned by addListener() picks out this one listener. The first click reached both,
  // the second only the one that button() added, hence 1 and 2.
  b->onClick.removeListener(id);
  clickCentre(&b->object());
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(kept, 2);
}

// Counts the calls that arrive through a binding. The test registers hit() under the name "Hit",
// which is the only link between the binding and the method.
struct ClickTarget : Behaviour {
  int hits = 0;
  void hit() { ++hits; }
};

TEST_F(PointerEventsTest, ContentBindingCallsTheNamedOperation) {
  TypeRegistry::global().add<ClickTarget>("ClickTargetForUiTest").op("Hit", &ClickTarget::hit);
  SceneObject* c = canvas();
  auto* target = engine.createObject("Manager")->addComponent<ClickTarget>();
  auto* b = element(c, "B", {})->addComponent<Button>();
  b->onClick.bindings().push_back({target, "Hit", {}, false});
  clickCentre(&b->object());
  EXPECT_EQ(target->hits, 1);
  engine.destroy(&target->object());
  engine.frame(1.0 / 60);
  clickCentre(&b->object());  // its target is gone: nothing to call, nothing breaks
  // The binding stays in the list after its target is destroyed; the click passes over it and does
  // not remove it.
  EXPECT_EQ(b->onClick.bindings().size(), 1u);
}

TEST_F(PointerEventsTest, DraggingInsideAScrollViewScrollsAndCancelsTheClick) {
  SceneObject* c = canvas();
  SceneObject* view = element(c, "View", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100}});
  view->addComponent<RectMask2D>();
  // The content is 800 wide in a view of 200, which leaves 600 units to scroll. With its left edge
  // anchored, anchoredPosition.x runs from 0 at the start to -600 at the end.
  SceneObject* content = element(view, "Content", {{0, 0}, {0, 1}, {0, 1}, {0, 0}, {800, 0}}, false);
  auto* sr = view->addComponent<ScrollRect>();
  sr->content = content->getComponent<RectTransform>();
  sr->vertical = false;
  sr->movementType = ScrollMovement::Clamped;
  int clicks = 0;
  auto* b = element(content, "Item", {{0, 0}, {0, 0}, {0, 0}, {50, 25}, {100, 50}})->addComponent<Button>();
  b->onClick.addListener([&] { ++clicks; });

  ui.pointer(0, {100, 50}, true);
  // The two moves add up to 40 - 100 = -60, which is also where the content ends up. The release
  // is still over the shifted item, now at x -10..90, so only the drag can explain the missing
  // click.
  ui.pointerMove(0, {80, 50});
  ui.pointerMove(0, {40, 50});
  ui.pointer(0, {40, 50}, false);
  ui.processEvents();
  EXPECT_EQ(clicks, 0) << "a drag taken by the scroll view cancels the press";
  EXPECT_FALSE(b->isPressed());
  EXPECT_NEAR(content->getComponent<RectTransform>()->anchoredPosition.x, -60, 1e-3f);
  EXPECT_NEAR(sr->horizontalNormalizedPosition(), 60.0f / 600.0f, 1e-4f);

  // Dragging far past the end stops at it.
  ui.pointer(0, {190, 50}, true);
  // This asks for far more than the 600 units available, and with Clamped movement the position
  // must be exactly the end straight after the release.
  ui.pointerMove(0, {-900, 50});
  ui.pointer(0, {-900, 50}, false);
  ui.processEvents();
  EXPECT_NEAR(sr->horizontalNormalizedPosition(), 1.0f, 1e-4f);

  // An item beyond the view's edge is masked: not clickable until scrolled in.
  int hiddenClicks = 0;
  auto* hidden = element(content, "Hidden", {{0, 0}, {0, 0}, {0, 0}, {250, 25}, {100, 50}})->addComponent<Button>();
  hidden->onClick.addListener([&] { ++hiddenClicks; });
  // Back at the start, the hidden item covers x 250..350 on screen while the view ends at 200, so
  // the click at 300 is inside the item but outside the mask.
  sr->setHorizontalNormalizedPosition(0);
  click({300, 50});
  EXPECT_EQ(hiddenClicks, 0) << "outside the mask";
  // A third of the range is 200 units, which brings the hidden item to x 50..150. The first item
  // moves out to -150..-50, so its own counter must stay at 0.
  sr->setHorizontalNormalizedPosition(200.0f / 600.0f);
  EXPECT_NEAR(content->getComponent<RectTransform>()->anchoredPosition.x, -200, 1e-3f);
  click({100, 50});
  EXPECT_EQ(hiddenClicks, 1) << "scrolled into the view";
  EXPECT_EQ(clicks, 0);
}

TEST_F(PointerEventsTest, TwoFingersHoldAButtonAndDragAZoneAtOnce) {
  SceneObject* c = canvas();
  // Anchored to the bottom-right corner, the pedal covers x 680..780 and y 20..120. The zone
  // covers x 0..400 at full height, so the two never compete for a finger.
  auto* pedal = element(c, "Throttle", {{1, 0}, {1, 0}, {1, 0}, {-20, 20}, {100, 100}})->addComponent<EventTrigger>();
  auto* zone = element(c, "TurnZone", {{0, 0}, {0, 1}, {0, .5f}, {0, 0}, {400, 0}})->addComponent<EventTrigger>();
  int downs = 0, ups = 0, drags = 0;
  pedal->pointerDown.addListener([&] { ++downs; });
  pedal->pointerUp.addListener([&] { ++ups; });
  Vec2 lastDelta(0);
  zone->drag.addListener([&] {
    ++drags;
    // The drag listener takes no arguments, so the details of the event are read back from the
    // trigger while it is being handled.
    lastDelta = zone->lastEvent().delta;
  });

  Vec2 pedalAt = screenRect(&pedal->object()).center();
  ui.pointer(1, pedalAt, true);
  ui.pointer(2, {100, 300}, true);
  ui.pointerMove(2, {130, 300});
  ui.pointerMove(2, {150, 300});
  ui.processEvents();
  EXPECT_TRUE(pedal->held());
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 0) << "the other finger's drag does not release the pedal";
  // Two moves handled by one processEvents() call still make two drag events; they are not merged.
  EXPECT_EQ(drags, 2);
  // The delta is measured from the previous move, 150 - 130 = 20, and not from the press at 100.
  EXPECT_NEAR(lastDelta.x, 20, 1e-4f);

  ui.pointer(1, pedalAt, false);
  ui.processEvents();
  EXPECT_FALSE(pedal->held());
  EXPECT_EQ(ups, 1);
  // Lifting finger 1 leaves finger 2 down, since holds are kept per pointer id.
  EXPECT_TRUE(ui.pointerHeld(2));
}

TEST_F(PointerEventsTest, SceneChangeReleasesHeldPointers) {
  SceneObject* c = canvas();
  auto* pedal = element(c, "Brake", {})->addComponent<EventTrigger>();
  int ups = 0;
  pedal->pointerUp.addListener([&] { ++ups; });
  ui.pointer(0, {400, 300}, true);
  ui.processEvents();
  // There is no processEvents() after this call, so the pointerUp event has to be raised inside
  // it.
  ui.sceneUnloading(engine);
  EXPECT_EQ(ups, 1) << "a hold must not outlive the scene that saw it start";
  EXPECT_FALSE(ui.pointerHeld(0));
}

}  // namespace
}  // namespace mp::test
