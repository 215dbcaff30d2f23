// Keys by frame, the smoothed axes and the pointer.

#include <gtest/gtest.h>

#include <limits>

#include "engine/input/input_state.h"

namespace mp {
namespace {

// Input events arrive between frames, and beginFrame turns what has gathered into the state that
// queries then report. So a test sends events, calls beginFrame once for each frame and only then
// asks. Presses, releases and mouse motion last one frame, while held keys, sticks and smoothed
// axes carry over to the next. The frame time matters to the axes alone, whose expected values are
// written as multiples of it.
constexpr float kDt = 1.0f / 60;

TEST(InputState, KeysArePressedHeldAndReleasedByFrame) {
  InputState in;
  in.keyEvent(Key::Up, true);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.keyDown(Key::Up));
  EXPECT_TRUE(in.key(Key::Up));
  in.beginFrame(kDt);
  EXPECT_FALSE(in.keyDown(Key::Up)) << "pressed only in its first frame";
  EXPECT_TRUE(in.key(Key::Up));
  in.keyEvent(Key::Up, true);  // key repeat is not a new press
  in.beginFrame(kDt);
  EXPECT_FALSE(in.keyDown(Key::Up));
  in.keyEvent(Key::Up, false);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.keyUp(Key::Up));
  EXPECT_FALSE(in.key(Key::Up));
  in.beginFrame(kDt);
  EXPECT_FALSE(in.keyUp(Key::Up));
}

// Both events arrive before one beginFrame, so looking only at the final state would miss the tap.
// The press and the release are each reported although the key is never seen held.
TEST(InputState, ATapWithinOneFrameIsBothPressedAndReleased) {
  InputState in;
  in.keyEvent(Key::H, true);
  in.keyEvent(Key::H, false);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.keyDown(Key::H));
  EXPECT_TRUE(in.keyUp(Key::H));
  EXPECT_FALSE(in.key(Key::H));
}

TEST(InputState, AxesMoveTowardTheirTargetAtASetRate) {
  struct Case {
    const char* axis;
    Key key;
    float sign;
  };
  // Rise and fall differ, and the dead zone is wider than one frame's rise.
  const AxisSettings settings{.sensitivity = 4, .gravity = 2, .dead = 0.1f};
  for (Case c : {Case{"Horizontal", Key::Right, 1}, Case{"Horizontal", Key::A, -1}, Case{"Vertical", Key::W, 1},
                 Case{"Vertical", Key::Down, -1}}) {
    SCOPED_TRACE(c.axis);
    InputState in(settings);
    in.keyEvent(c.key, true);
    in.beginFrame(kDt);
    EXPECT_EQ(in.axis(c.axis), 0) << "4/60 is inside the dead zone";
    // The raw value skips both the smoothing and the dead zone, so it is full in the first frame.
    EXPECT_EQ(in.axisRaw(c.axis), c.sign);
    in.beginFrame(kDt);
    EXPECT_NEAR(in.axis(c.axis), c.sign * 8 * kDt, 1e-5) << "4 units a second";
    // At 4/60 a frame full deflection takes 15 frames. This makes 17 in all, so the check also
    // shows that the value stops at 1.
    for (int i = 0; i < 15; ++i) in.beginFrame(kDt);
    EXPECT_EQ(in.axis(c.axis), c.sign) << "reaches full and stays";
    in.keyEvent(c.key, false);
    in.beginFrame(kDt);
    EXPECT_NEAR(in.axis(c.axis), c.sign * (1 - 2 * kDt), 1e-5) << "falls at 2 units a second";
    // 26 frames of falling take off 52/60 and leave 8/60, about 0.133, still outside the dead zone
    // of 0.1.
    for (int i = 0; i < 25; ++i) in.beginFrame(kDt);
    EXPECT_NEAR(in.axis(c.axis), c.sign * (1 - 52 * kDt), 1e-5);
    for (int i = 0; i < 2; ++i) in.beginFrame(kDt);
    EXPECT_EQ(in.axis(c.axis), 0) << "1/15 left, inside the dead zone";
    // Thirty more frames would take off a whole unit, far more than the 4/60 left, so this shows
    // the fall ending at zero without crossing to the other side.
    for (int i = 0; i < 30; ++i) in.beginFrame(kDt);
    EXPECT_EQ(in.axis(c.axis), 0);
  }
}

TEST(InputState, TurningTheOtherWaySnapsThroughZero) {
  InputState in;
  in.keyEvent(Key::Right, true);
  for (int i = 0; i < 30; ++i) in.beginFrame(kDt);
  in.keyEvent(Key::Right, false);
  in.keyEvent(Key::Left, true);
  in.beginFrame(kDt);
  // The axis was at full right. Without the snap it would still be close to 1; instead it restarts
  // from zero and has already moved one frame's rise to the left, 3/60 = 0.05.
  EXPECT_NEAR(in.axis("Horizontal"), -3 * kDt, 1e-5);
}

TEST(InputState, BothDirectionsCancelAndAStickCanWin) {
  InputState in;
  in.keyEvent(Key::Left, true);
  in.keyEvent(Key::Right, true);
  in.beginFrame(kDt);
  EXPECT_EQ(in.axisRaw("Horizontal"), 0);
  in.setExternalAxis("Horizontal", -0.5f);
  in.beginFrame(kDt);
  // The stick's value arrives whole in its first frame, where a key would have moved the axis by
  // only 0.05.
  EXPECT_EQ(in.axis("Horizontal"), -0.5f);
  EXPECT_EQ(in.axis("Nonsense"), 0);
}

TEST(InputState, MouseXIsMotionPerFrame) {
  InputState in;
  in.mouseMotion({30, 0});
  in.mouseMotion({20, 5});
  in.beginFrame(kDt);
  // Motions within a frame add up: 30 + 20 = 50 pixels, at 0.1 a pixel, give 5. The vertical part
  // plays no role.
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 5.0f);
  EXPECT_FLOAT_EQ(in.axisRaw("Mouse X"), 5.0f) << "no smoothing to remove";
  in.beginFrame(kDt);
  EXPECT_EQ(in.axis("Mouse X"), 0);
}

TEST(InputState, MouseXFollowsDraggedTouchesButNotTheMousePointerTwice) {
  InputState in;
  in.pointerEvent(3, {100, 50}, true);
  in.beginFrame(kDt);
  EXPECT_EQ(in.axis("Mouse X"), 0) << "a touch going down does not move the axis";
  in.pointerMove(3, {160, 80});
  in.beginFrame(kDt);
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 6.0f) << "60 pixels right";
  in.pointerMove(3, {120, 80});
  in.pointerEvent(3, {120, 80}, false);
  in.beginFrame(kDt);
  // The move and the lift fall in the same frame. Movement made before the lift still counts: 120
  // - 160 = -40 pixels.
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), -4.0f) << "40 pixels back, then up";
  in.pointerMove(3, {400, 80});
  in.beginFrame(kDt);
  EXPECT_EQ(in.axis("Mouse X"), 0) << "a lifted finger moves nothing";
  // The mouse reports its own motion; its pointer moves do not add to it.
  in.pointerEvent(0, {10, 10}, true);
  in.pointerMove(0, {60, 10});
  in.mouseMotion({50, 0});
  in.beginFrame(kDt);
  // The pointer move and the motion event describe the same 50 pixels. Adding both would give 10.
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 5.0f);
}

TEST(InputState, PointerAndTouchesFollowTheirEvents) {
  InputState in;
  in.pointerEvent(1, {100, 50}, true);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.pointerDown());
  EXPECT_TRUE(in.pointerHeld());
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
  in.pointerMove(1, {110, 50});
  in.beginFrame(kDt);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(10, 0));
  EXPECT_EQ(in.pointerPosition(), Vec2(110, 50));
  in.pointerEvent(1, {110, 50}, false);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.pointerUp());
  // A lifted touch stays in the list for one frame so that its end can be seen, and is gone in the
  // next.
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.touches().empty());
}

TEST(InputState, ReleaseAllLetsGoOfEverything) {
  InputState in;
  in.keyEvent(Key::Up, true);
  in.pointerEvent(0, {1, 1}, true);
  in.beginFrame(kDt);
  // Takes effect through the next beginFrame like ordinary events, so code waiting for a release
  // still gets keyUp and pointerUp.
  in.releaseAll();
  in.beginFrame(kDt);
  EXPECT_FALSE(in.key(Key::Up));
  EXPECT_TRUE(in.keyUp(Key::Up));
  EXPECT_FALSE(in.pointerHeld());
  EXPECT_TRUE(in.pointerUp()) << "a held pointer is let go as if lifted";
}

// The controller: buttons read as the keys its map gives them, apart from
// the keyboard's map; a map changed under a held button lets go of what the
// button pressed; two buttons on one key hold it until both are up.
TEST(InputState, PadButtonsReadAsTheirMappedKeysWhateverTheKeyMap) {
  InputState in;
  auto keys = InputState::identityKeyMap();
  // If the button went through this map as well, its Space would arrive as H.
  keys[size_t(Key::Space)] = Key::H;  // the keyboard's space now honks
  in.setKeyMap(keys);
  in.padButtonEvent(PadButton::A, true);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.key(Key::Space)) << "A brakes by default, not through the key map";
  EXPECT_FALSE(in.key(Key::H));
  EXPECT_TRUE(in.padButton(PadButton::A));
  EXPECT_TRUE(in.padButtonDown(PadButton::A));

  PadMap map;
  map.buttons[size_t(PadButton::A)] = Key::C;
  map.buttons[size_t(PadButton::RightShoulder)] = Key::C;
  // Button A is still physically down at this point. The change must release Space without
  // pressing C, its new key, which needs a fresh press.
  in.setPadMap(map);
  in.beginFrame(kDt);
  EXPECT_FALSE(in.key(Key::Space)) << "a new map lets go of what the held button pressed";
  EXPECT_TRUE(in.keyUp(Key::Space));
  EXPECT_FALSE(in.padButton(PadButton::A));
  in.padButtonEvent(PadButton::A, false);  // its release after the change changes nothing
  in.beginFrame(kDt);
  EXPECT_FALSE(in.key(Key::C));

  in.padButtonEvent(PadButton::A, true);
  in.padButtonEvent(PadButton::RightShoulder, true);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.keyDown(Key::C));
  // C is held by two buttons, so the first release must not end it. keyUp comes only when the
  // shoulder lets go too.
  in.padButtonEvent(PadButton::A, false);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.key(Key::C)) << "the shoulder still holds it";
  in.padButtonEvent(PadButton::RightShoulder, false);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.keyUp(Key::C));

  in.setPadMap(PadMap::silent());
  in.padButtonEvent(PadButton::Start, true);
  in.beginFrame(kDt);
  EXPECT_FALSE(in.anyKey()) << "a silent map presses no key";
  EXPECT_TRUE(in.padButtonDown(PadButton::Start)) << "but the press itself is seen";
  in.padButtonEvent(PadButton::Count, true);  // not a button: ignored
  in.beginFrame(kDt);
}

TEST(InputState, PadSticksFeedTheAxesAsTheMapChooses) {
  struct Case {
    PadStick steer, drive;
    bool invertSteer, invertDrive;
    float horizontal, vertical;
    const char* why;
  };
  // Every case moves the same controls: left stick right and down, right
  // stick left and up, the right trigger fully in, the left halfway.
  const Case cases[] = {
      {PadStick::Left, PadStick::Left, false, false, 0.5f, -0.25f, "the default: the left stick, up drives"},
      {PadStick::Right, PadStick::Right, false, false, -0.75f, 0.5f, "the right stick"},
      {PadStick::Left, PadStick::Triggers, false, false, 0.5f, 0.5f, "the right trigger less the left"},
      {PadStick::Left, PadStick::Left, true, true, -0.5f, 0.25f, "both inverted"},
      {PadStick::Triggers, PadStick::Triggers, false, true, 0.5f, -0.5f, "no trigger steering: the left stick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // With no dead zone, the expected numbers are the control values themselves.
    InputState in(AxisSettings{.dead = 0});
    PadMap map;
    map.steer = c.steer, map.drive = c.drive, map.invertSteer = c.invertSteer, map.invertDrive = c.invertDrive;
    in.setPadMap(map);
    in.padAxisEvent(PadAxis::LeftX, 0.5f);
    in.padAxisEvent(PadAxis::LeftY, 0.25f);
    in.padAxisEvent(PadAxis::RightX, -0.75f);
    in.padAxisEvent(PadAxis::RightY, -0.5f);
    in.padAxisEvent(PadAxis::RightTrigger, 1);
    in.padAxisEvent(PadAxis::LeftTrigger, 0.5f);
    in.beginFrame(kDt);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), c.horizontal);
    EXPECT_FLOAT_EQ(in.axis("Vertical"), c.vertical);
    EXPECT_FLOAT_EQ(in.axisRaw("Horizontal"), c.horizontal);
  }
  InputState in;
  in.padAxisEvent(PadAxis::LeftX, 0.2f);
  // The key pulls with strength 1 against the stick's 0.2, and the stronger one decides.
  in.keyEvent(Key::Left, true);
  in.beginFrame(kDt);
  EXPECT_EQ(in.axisRaw("Horizontal"), -1) << "a held key beats a lighter stick";
  in.padAxisEvent(PadAxis::LeftTrigger, -1);  // a trigger reads 0..1
  in.padAxisEvent(PadAxis::LeftX, std::numeric_limits<float>::quiet_NaN());
  in.releaseAll();
  in.beginFrame(kDt);
  EXPECT_EQ(in.padAxis(PadAxis::LeftX), 0) << "let go with everything else; a NaN never arrives";
  EXPECT_EQ(in.padAxis(PadAxis::LeftTrigger), 0);
  // Sent a second time because releaseAll had cleared the axis, which would hide a -1 that was
  // stored unclamped.
  in.padAxisEvent(PadAxis::LeftTrigger, -1);
  in.beginFrame(kDt);
  EXPECT_EQ(in.padAxis(PadAxis::LeftTrigger), 0) << "clamped to 0";
}

}  // namespace
}  // namespace mp
