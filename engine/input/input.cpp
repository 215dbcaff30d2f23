#include "engine/input/input.h"

#include "engine/core/engine.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <utility>

// A tilt control reads the tilt: where the browser asks the player before it
// gives the device's orientation, the page asks at the next touch.
EM_JS(void, webTiltWanted, (), { Module.motorpoolTiltWanted = true; });
#endif

namespace mp {

namespace {
InputState* gState = nullptr;
const InputState& st() {
  static InputState idle;  // nothing bound: nothing pressed
  return gState ? *gState : idle;
}
}  // namespace

InputSystem::InputSystem() { gState = &state_; }
InputSystem::~InputSystem() {
  // A newer system may have registered since, and its pointer must survive this one's destruction.
  if (gState == &state_) gState = nullptr;
}

void InputSystem::pollInput(Engine& e) {
  // Feeders run before beginFrame so that the events they queue are applied in this same frame.
  for (auto& f : feeders_) f(state_, e.frameClock());
  state_.beginFrame(e.clock().unscaledDeltaTime);
}

bool Input::getKey(Key k) { return st().key(k); }
bool Input::getKeyDown(Key k) { return st().keyDown(k); }
bool Input::getKeyUp(Key k) { return st().keyUp(k); }
float Input::getAxis(std::string_view n) { return st().axis(n); }
float Input::getAxisRaw(std::string_view n) { return st().axisRaw(n); }
Vec3 Input::acceleration() {
#ifdef __EMSCRIPTEN__
  static bool told = false;
  if (!std::exchange(told, true)) webTiltWanted();
#endif
  return st().acceleration();
}
bool Input::pointerHeld() { return st().pointerHeld(); }
bool Input::pointerDown() { return st().pointerDown(); }
bool Input::pointerUp() { return st().pointerUp(); }
Vec2 Input::pointerPosition() { return st().pointerPosition(); }
const std::vector<Touch>& Input::touches() { return st().touches(); }
InputState* Input::state() { return gState; }

}  // namespace mp
