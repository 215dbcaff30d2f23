// Hold-to-act touch buttons: press, every held frame, release; two fingers;
// losing the button while held.

#include "engine/ui/hold_button.h"
#include "tests/engine/ui/ui_fixture.h"

namespace mp::test {
namespace {

class HoldButtonTest : public UiFixture {
 protected:
  // The listeners write to the fixture's counters, so a test should build one pedal: a second
  // would add to the same numbers.
  HoldButton* pedal() {
    auto* b = element(canvas(), "Pedal", {})->addComponent<HoldButton>();
    b->onPress.addListener([this] { ++presses; });
    b->whileHeld.addListener([this] { ++heldFrames; });
    b->onRelease.addListener([this] { ++releases; });
    return b;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
  }
  int presses = 0, heldFrames = 0, releases = 0;
};

TEST_F(HoldButtonTest, ActsOnEveryFrameWhileAFingerHoldsIt) {
  HoldButton* b = pedal();
  frames(1);
  ui.pointer(1, {400, 300}, true);
  frames(5);
  EXPECT_TRUE(b->held());
  EXPECT_EQ(presses, 1);
  // One call for each of the five frames run while the finger was down.
  EXPECT_EQ(heldFrames, 5);
  ui.pointer(1, {400, 300}, false);
  frames(3);
  EXPECT_FALSE(b->held());
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(heldFrames, 5) << "no held frames after the release";
}

TEST_F(HoldButtonTest, TwoFingersHoldItUntilTheLastLifts) {
  HoldButton* b = pedal();
  ui.pointer(1, {400, 300}, true);
  // The first argument tells the fingers apart. The second press on a held button must not fire
  // onPress again, so `presses` ends at 1.
  ui.pointer(2, {410, 300}, true);
  frames(1);
  ui.pointer(1, {400, 300}, false);
  frames(1);
  EXPECT_TRUE(b->held());
  EXPECT_EQ(releases, 0);
  ui.pointer(2, {410, 300}, false);
  frames(1);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
}

TEST_F(HoldButtonTest, HidingOrLockingAHeldButtonReleasesIt) {
  HoldButton* b = pedal();
  ui.pointer(1, {400, 300}, true);
  frames(2);
  b->object().parent()->setActive(false);  // the panel closes under the finger
  // No frame has run since the panel was hidden, so the release has to come from the deactivation
  // itself.
  EXPECT_EQ(releases, 1);
  b->object().parent()->setActive(true);
  // Pressed directly, without a pointer.
  b->pressDown();
  frames(1);
  EXPECT_EQ(presses, 2);
  b->setInteractable(false);
  frames(1);
  EXPECT_FALSE(b->held());
  // One release from hiding and one from locking, each matching a press.
  EXPECT_EQ(releases, 2);
  b->pressDown();
  EXPECT_FALSE(b->held()) << "a locked button cannot be pressed";
}

}  // namespace
}  // namespace mp::test
