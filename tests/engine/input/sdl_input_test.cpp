/*
 * Builds SDL events by hand and passes them through SdlInput into an InputState, so no window or
 * real device is needed. An event takes effect in two steps: handleEvent accepts or refuses it,
 * then a frame runs update on the devices and beginFrame on the state, and only after that do the
 * tests read keys, touches, axes and tilt. Besides plain mapping, the tests cover what must be
 * ignored, such as SDL's mouse copies of touches, and what must be let go when focus or a
 * controller is lost.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

namespace mp {
namespace {

// The window size passed with each event. It is needed to flip y and to scale finger positions;
// quarters and halves of it are whole pixels, so positions can be compared exactly.
constexpr int kW = 800, kH = 600;
constexpr float kFrame = 1.0f / 60.0f;

SDL_Event keyEvent(SDL_Keycode sym, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}
// The position is in SDL's window pixels, with y counted down from the top. which names the mouse;
// SDL_TOUCH_MOUSEID there marks an event that SDL made up from a touch.
SDL_Event mouseButton(int x, int y, bool down, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.x = x, e.button.y = y, e.button.button = button, e.button.which = which;
  return e;
}
// x and y are the new position, dx and dy the relative motion. SDL reports both separately, so a
// test has to keep them consistent itself.
SDL_Event mouseMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x, e.motion.y = y, e.motion.xrel = dx, e.motion.yrel = dy;
  return e;
}
// x and y are fractions of the window from 0 to 1, not pixels, with y counted down. A touch id of
// SDL_MOUSE_TOUCHID marks a finger that SDL made up from the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch, e.tfinger.fingerId = id, e.tfinger.x = x, e.tfinger.y = y;
  return e;
}
// v is SDL's raw axis value, from -32768 to 32767.
SDL_Event axis(Uint8 a, Sint16 v) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = a, e.caxis.value = v;
  return e;
}
SDL_Event button(Uint8 b, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = b;
  return e;
}
SDL_Event focusLost() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}

// Devices feeding a state, frames stepped by the test.
struct Fixture {
  SdlInput input;
  InputState state;
  double clock = 0;
  // The result tells whether the event was taken as input, which is how the tests check that
  // something is ignored.
  bool send(const SDL_Event& e) { return input.handleEvent(e, state, kW, kH); }
  void frame() {
    clock += kFrame;
    input.update(state, clock);
    state.beginFrame(kFrame);
  }
};

TEST(SdlInput, KeycodesMapToTheGamesKeys) {
  struct Case {
    SDL_Keycode sym;
    std::optional<Key> key;
  };
  // Keypad Enter shares Return with the main key. F13 and keypad 5 have no counterpart and must
  // give no value rather than a wrong key.
  const Case cases[] = {
      {SDLK_a, Key::A}, {SDLK_z, Key::Z}, {SDLK_0, Key::Alpha0}, {SDLK_9, Key::Alpha9},
      {SDLK_UP, Key::Up}, {SDLK_SPACE, Key::Space}, {SDLK_ESCAPE, Key::Escape}, {SDLK_KP_ENTER, Key::Return},
      {SDLK_F1, Key::F1}, {SDLK_F12, Key::F12}, {SDLK_RSHIFT, Key::RightShift},
      {SDLK_F13, std::nullopt}, {SDLK_KP_5, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SdlInput::keyFromSdl(c.sym), c.key) << SDL_GetKeyName(c.sym);
}

TEST(SdlInput, KeysGoDownAndUpAndRepeatsAreDropped) {
  Fixture f;
  EXPECT_TRUE(f.send(keyEvent(SDLK_h, true)));
  f.frame();
  EXPECT_TRUE(f.state.keyDown(Key::H));
  // The repeat still counts as handled, but the key stays held without a second press.
  EXPECT_TRUE(f.send(keyEvent(SDLK_h, true, true)));
  f.frame();
  EXPECT_TRUE(f.state.key(Key::H));
  EXPECT_FALSE(f.state.keyDown(Key::H)) << "an auto-repeat is not a new press";
  f.send(keyEvent(SDLK_h, false));
  f.frame();
  EXPECT_TRUE(f.state.keyUp(Key::H));
  EXPECT_FALSE(f.send(keyEvent(SDLK_F13, true))) << "keys without a name are not input";
}

TEST(SdlInput, TheMouseIsOneTouchWithYFlippedToTheBottomLeft) {
  Fixture f;
  EXPECT_TRUE(f.send(mouseButton(100, 30, true)));
  f.frame();
  EXPECT_TRUE(f.state.pointerDown());
  // 600 - 30 = 570, counted from the bottom.
  EXPECT_EQ(f.state.pointerPosition(), Vec2(100, kH - 30));
  ASSERT_EQ(f.state.touches().size(), 1u);
  EXPECT_EQ(f.state.touches()[0].id, 0);

  f.send(mouseMotion(130, 50, 30, 20));
  f.frame();
  EXPECT_EQ(f.state.pointerPosition(), Vec2(130, kH - 50));
  EXPECT_GT(f.state.axis("Mouse X"), 0) << "horizontal motion feeds Mouse X";

  f.send(mouseButton(130, 50, false));
  f.frame();
  EXPECT_TRUE(f.state.pointerUp());
  // Right button, and SDL's mouse copies of touches, are not the pointer.
  EXPECT_FALSE(f.send(mouseButton(10, 10, true, SDL_BUTTON_RIGHT)));
  EXPECT_FALSE(f.send(mouseButton(10, 10, true, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
  f.frame();
  EXPECT_FALSE(f.state.pointerHeld());
}

TEST(SdlInput, FingersBecomeTouchesInPixelsWithTheirOwnIds) {
  Fixture f;
  f.send(finger(SDL_FINGERDOWN, 501, 0.25f, 0.25f));
  f.send(finger(SDL_FINGERDOWN, 502, 0.75f, 0.5f));
  f.frame();
  ASSERT_EQ(f.state.touches().size(), 2u);
  // Fingers are numbered from 1, since id 0 belongs to the mouse.
  EXPECT_EQ(f.state.touches()[0].id, 1);
  // 0.25 * 800 = 200 across, and (1 - 0.25) * 600 = 450 up from the bottom.
  EXPECT_EQ(f.state.touches()[0].position, Vec2(200, 450));
  EXPECT_EQ(f.state.touches()[1].id, 2);
  EXPECT_EQ(f.state.touches()[1].position, Vec2(600, 300));
  EXPECT_EQ(f.state.pointerPosition(), Vec2(200, 450)) << "the first finger is the pointer";

  f.send(finger(SDL_FINGERMOTION, 502, 0.5f, 0.5f));
  f.send(finger(SDL_FINGERUP, 501, 0.25f, 0.25f));
  f.frame();
  // The second finger went from 0.75 to 0.5 of the width: -0.25 * 800 = -200 pixels.
  EXPECT_EQ(f.state.touches()[1].deltaPosition, Vec2(-200, 0));
  // A lifted finger stays in the list for one more frame, so that its end can be seen. It is gone
  // by the next frame, which frees id 1.
  EXPECT_EQ(f.state.touches()[0].phase, TouchPhase::Ended);

  // A new finger takes the lowest free id; mouse copies of touches are ignored.
  f.send(finger(SDL_FINGERDOWN, 503, 0.1f, 0.1f));
  EXPECT_FALSE(f.send(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)));
  EXPECT_FALSE(f.send(finger(SDL_FINGERMOTION, 999, 0.5f, 0.5f))) << "motion of a finger never down";
  f.frame();
  ASSERT_EQ(f.state.touches().size(), 2u);
  // The new finger reuses id 1 but comes after the older one: the list follows the order of
  // arrival, not the ids.
  EXPECT_EQ(f.state.touches()[1].id, 1);
}

TEST(SdlInput, ControllerSticksAndButtonsArriveAsThemselvesAndReadThroughThePadMap) {
  Fixture f;
  struct Case {
    Uint8 axis;
    Sint16 value;
    PadAxis pad;
    float expected;
  };
  // The order of the rows matters, since the state is kept between them. LeftX ends at 3000,
  // inside the dead zone, and LeftY ends fully up, which the checks after the loop rely on. -32768
  // has to give exactly -1 although it is one step further out than 32767.
  const Case cases[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, 32767, PadAxis::LeftX, 1.0f},
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, PadAxis::LeftX, -1.0f},
      {SDL_CONTROLLER_AXIS_LEFTX, 3000, PadAxis::LeftX, 0.0f},  // inside the dead zone
      {SDL_CONTROLLER_AXIS_LEFTY, -32767, PadAxis::LeftY, -1.0f},
      {SDL_CONTROLLER_AXIS_RIGHTX, 32767, PadAxis::RightX, 1.0f},
      {SDL_CONTROLLER_AXIS_RIGHTY, 32767, PadAxis::RightY, 1.0f},
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, PadAxis::RightTrigger, 1.0f},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, PadAxis::LeftTrigger, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(f.send(axis(c.axis, c.value)));
    f.frame();
    EXPECT_NEAR(f.state.padAxis(c.pad), c.expected, 1e-5) << padAxisName(c.pad) << " " << c.value;
  }
  // The left stick steers and drives by default (up is forward): the right
  // stick, pushed fully right, does not steer while the left one rests.
  EXPECT_EQ(f.state.axis("Horizontal"), 0);
  // SDL counts stick y downwards, so the -1 left on LeftY reads as +1, forward.
  EXPECT_NEAR(f.state.axis("Vertical"), 1, 1e-5);
  // SDL_CONTROLLER_AXIS_MAX is the number of axes, one past the last valid one.
  EXPECT_FALSE(f.send(axis(SDL_CONTROLLER_AXIS_MAX, 32767)));

  EXPECT_TRUE(f.send(button(SDL_CONTROLLER_BUTTON_A, true)));
  f.send(button(SDL_CONTROLLER_BUTTON_START, true));
  f.send(button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true));
  f.frame();
  // With the default map A reads as Space and Start as Escape, while the shoulder is read as a
  // button of its own.
  EXPECT_TRUE(f.state.key(Key::Space));
  EXPECT_TRUE(f.state.keyDown(Key::Escape));
  EXPECT_TRUE(f.state.padButton(PadButton::RightShoulder));
  f.send(button(SDL_CONTROLLER_BUTTON_A, false));
  f.frame();
  EXPECT_TRUE(f.state.keyUp(Key::Space));
  EXPECT_FALSE(f.send(button(SDL_CONTROLLER_BUTTON_GUIDE, true))) << "the system's button";

  // Starts from the default map and changes a single entry; the buttons are indexed by their
  // PadButton value.
  PadMap map;
  map.buttons[size_t(PadButton::RightShoulder)] = Key::Up;
  f.state.setPadMap(map);
  f.frame();
  // The shoulder is still held from before the map changed, so it is let go and pressed anew. Both
  // happen within one frame, and the key must end up held.
  f.send(button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false));
  f.send(button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true));
  f.frame();
  EXPECT_TRUE(f.state.key(Key::Up)) << "a rebound shoulder drives";
}

TEST(SdlInput, AControllerPulledOutMidTurnStopsSteering) {
  Fixture f;
  f.send(axis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
  f.frame();
  // Confirms that the stick was steering before the removal; otherwise the zeros below would prove
  // nothing.
  ASSERT_NE(f.state.axis("Horizontal"), 0);
  SDL_Event e{};
  e.type = SDL_CONTROLLERDEVICEREMOVED;
  e.cdevice.which = 12345;  // none open: only the axes are let go
  // The event counts as handled even though the id matches no open controller.
  EXPECT_TRUE(f.send(e));
  f.frame();
  EXPECT_EQ(f.state.padAxis(PadAxis::LeftX), 0);
  EXPECT_EQ(f.state.axisRaw("Horizontal"), 0);
}

TEST(SdlInput, LosingFocusReleasesEverythingHeld) {
  Fixture f;
  f.send(keyEvent(SDLK_UP, true));
  f.send(mouseButton(5, 5, true));
  f.send(axis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
  f.frame();
  ASSERT_TRUE(f.state.key(Key::Up));
  // One event must undo a key, a touch and a stick, because their real releases go to another
  // window and never arrive here.
  EXPECT_TRUE(f.send(focusLost()));
  f.frame();
  EXPECT_FALSE(f.state.key(Key::Up));
  // The key is seen to go up as in a normal release, so code waiting for that edge still gets it.
  EXPECT_TRUE(f.state.keyUp(Key::Up));
  EXPECT_FALSE(f.state.pointerHeld());
  EXPECT_EQ(f.state.axisRaw("Horizontal"), 0.0f);
}

TEST(SdlInput, WithoutAnAccelerometerIJKLTiltAVirtualDevice) {
  Fixture f;
  ASSERT_TRUE(f.input.tiltStandInActive());
  EXPECT_TRUE(f.send(keyEvent(SDLK_l, true)));
  for (int i = 0; i < 30; ++i) f.frame();  // half a second: past the 30 degree stop
  // At the 30 degree stop the sine is 0.5 and the cosine about 0.866. Gravity then reads about
  // (0.5, 0, -0.866), against (0, 0, -1) for a device lying flat.
  float s30 = std::sin(glm::radians(SdlInput::kStandInMaxAngle));
  EXPECT_NEAR(f.state.acceleration().x, s30, 1e-5) << "right side down";
  EXPECT_NEAR(f.state.acceleration().z, -std::cos(glm::radians(SdlInput::kStandInMaxAngle)), 1e-5);
  EXPECT_FALSE(f.state.key(Key::L)) << "stand-in keys do not reach the game";

  f.send(keyEvent(SDLK_l, false));
  f.send(keyEvent(SDLK_i, true));
  // In the same half second the sideways tilt has to return to level while the forward tilt
  // reaches its stop.
  for (int i = 0; i < 30; ++i) f.frame();
  EXPECT_NEAR(f.state.acceleration().x, 0, 1e-5);
  EXPECT_NEAR(f.state.acceleration().y, s30, 1e-5) << "top edge down";

  f.send(keyEvent(SDLK_i, false));
  f.send(keyEvent(SDLK_j, true));
  // Two frames are enough to leave level but not to reach the stop, so x must lie strictly between
  // -0.5 and 0.
  f.frame();
  f.frame();
  float x = f.state.acceleration().x;
  EXPECT_LT(x, 0) << "left side down";
  EXPECT_GT(x, -s30) << "the tilt moves at a finite speed";
}

}  // namespace
}  // namespace mp
