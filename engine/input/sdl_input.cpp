#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input_recorder.h"

namespace mp {

namespace detail {
namespace {

struct KeyPair {
  SDL_Keycode sdl;
  Key key;
};
constexpr KeyPair kNamedKeys[] = {
    {SDLK_UP, Key::Up}, {SDLK_DOWN, Key::Down}, {SDLK_LEFT, Key::Left}, {SDLK_RIGHT, Key::Right},
    {SDLK_SPACE, Key::Space}, {SDLK_ESCAPE, Key::Escape}, {SDLK_RETURN, Key::Return}, {SDLK_KP_ENTER, Key::Return},
    {SDLK_BACKSPACE, Key::Backspace}, {SDLK_TAB, Key::Tab}, {SDLK_LSHIFT, Key::LeftShift},
    {SDLK_RSHIFT, Key::RightShift}, {SDLK_LCTRL, Key::LeftControl}, {SDLK_RCTRL, Key::RightControl},
    {SDLK_LALT, Key::LeftAlt}, {SDLK_RALT, Key::RightAlt}, {SDLK_AC_BACK, Key::Escape},  // Android's back button
};

struct ButtonPair {
  SDL_GameControllerButton sdl;
  PadButton button;
};
constexpr ButtonPair kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::A}, {SDL_CONTROLLER_BUTTON_B, PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, PadButton::X}, {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back}, {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
};

struct AxisPair {
  SDL_GameControllerAxis sdl;
  PadAxis axis;
};
constexpr AxisPair kAxes[] = {
    {SDL_CONTROLLER_AXIS_LEFTX, PadAxis::LeftX}, {SDL_CONTROLLER_AXIS_LEFTY, PadAxis::LeftY},
    {SDL_CONTROLLER_AXIS_RIGHTX, PadAxis::RightX}, {SDL_CONTROLLER_AXIS_RIGHTY, PadAxis::RightY},
    {SDL_CONTROLLER_AXIS_TRIGGERLEFT, PadAxis::LeftTrigger}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, PadAxis::RightTrigger},
};

constexpr float kStickRange = 32767.0f;

// Maps a raw axis reading to -1..1. Sint16 reaches -32768, which divides to just past -1, hence
// the clamp. With the 0.15 dead zone a raw 16384 is about 0.5 and comes out as (0.5 - 0.15) /
// 0.85, about 0.41; copysign puts the direction back. Triggers pass through here too.
float stickValue(Sint16 raw) {
  float v = std::clamp(float(raw) / kStickRange, -1.0f, 1.0f);
  if (std::abs(v) < SdlInput::kStickDeadZone) return 0;
  // Rescale past the dead zone so the stick still reaches 1 smoothly.
  return std::copysign((std::abs(v) - SdlInput::kStickDeadZone) / (1 - SdlInput::kStickDeadZone), v);
}

// Moves value toward target by at most step without passing it: from 29 toward 30 with step 2 it
// gives 30. step must not be negative.
float approach(float value, float target, float step) {
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

}  // namespace
}  // namespace detail

SdlInput::SdlInput() = default;
SdlInput::~SdlInput() { closeDevices(); }

// Letters, digits and F1 to F12 are mapped by offset, so Key must keep each of those runs
// contiguous and in SDL's order: SDLK_c is two past SDLK_a and gives Key::A + 2.
std::optional<Key> SdlInput::keyFromSdl(int32_t sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return Key(int(Key::A) + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return Key(int(Key::Alpha0) + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return Key(int(Key::F1) + (sym - SDLK_F1));
  for (const auto& p : detail::kNamedKeys)
    if (p.sdl == sym) return p.key;
  return std::nullopt;
}

bool SdlInput::openDevices() {
  // A second call must not start the subsystems again, since closeDevices quits them only once.
  if (subsystems_) return true;
  if (SDL_InitSubSystem(SDL_INIT_SENSOR | SDL_INIT_GAMECONTROLLER) != 0) {
    Log::warnf("no sensors or game controllers ({}); keyboard, mouse and touch only", SDL_GetError());
    return false;
  }
  subsystems_ = true;
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    if ((accelerometer_ = SDL_SensorOpen(i))) {
      accelerometerId_ = SDL_SensorGetInstanceID(accelerometer_);
      break;
    }
  }
  return true;
}

// Closes the devices before quitting the subsystems they belong to. The handles and the flag are
// reset, so a second call, such as the destructor's after an explicit one, does nothing.
void SdlInput::closeDevices() {
  for (auto* c : controllers_) SDL_GameControllerClose(c);
  controllers_.clear();
  if (accelerometer_) SDL_SensorClose(accelerometer_);
  accelerometer_ = nullptr;
  accelerometerId_ = -1;
  if (subsystems_) SDL_QuitSubSystem(SDL_INIT_SENSOR | SDL_INIT_GAMECONTROLLER);
  subsystems_ = false;
}

// --- feeding ------------------------------------------------------------------

void SdlInput::key(InputState& s, Key k, bool down) {
  s.keyEvent(k, down);
  if (recorder_) recorder_->keyEvent(k, down);
}
void SdlInput::pointer(InputState& s, int id, Vec2 p, bool down) {
  s.pointerEvent(id, p, down);
  if (recorder_) recorder_->pointerEvent(id, p, down);
}
void SdlInput::move(InputState& s, int id, Vec2 p) {
  s.pointerMove(id, p);
  if (recorder_) recorder_->pointerMove(id, p);
}
void SdlInput::tilt(InputState& s, Vec3 g) {
  s.setAcceleration(g);
  if (recorder_) recorder_->setAcceleration(g);
}
void SdlInput::padButton(InputState& s, PadButton b, bool down) {
  s.padButtonEvent(b, down);
  if (recorder_) recorder_->padButtonEvent(b, down);
}
void SdlInput::padAxis(InputState& s, PadAxis a, float value) {
  s.padAxisEvent(a, value);
  if (recorder_) recorder_->padAxisEvent(a, value);
}
void SdlInput::releaseAll(InputState& s) {
  s.releaseAll();
  if (recorder_) recorder_->releaseAll();
  fingers_.clear();
  tiltLeft_ = tiltRight_ = tiltUp_ = tiltDown_ = false;
}

// --- events -------------------------------------------------------------------

bool SdlInput::handleKey(const SDL_Event& e, InputState& s) {
  bool down = e.type == SDL_KEYDOWN;
  if (down && e.key.repeat) return true;
  SDL_Keycode sym = e.key.keysym.sym;
  if (tiltStandInActive()) {
    bool* standIn = sym == SDLK_j ? &tiltLeft_ : sym == SDLK_l ? &tiltRight_ : sym == SDLK_i ? &tiltDown_
                  : sym == SDLK_k ? &tiltUp_ : nullptr;
    if (standIn) {
      *standIn = down;
      return true;
    }
  }
  auto k = keyFromSdl(sym);
  if (!k) return false;
  key(s, *k, down);
  return true;
}

// Returns the pointer id for a finger, or -1 when it is unknown and create is false or the table
// is full. A new finger gets the lowest free id from 1: with 1 and 3 in use it gets 2.
int SdlInput::fingerId(int64_t touch, int64_t finger, bool create) {
  for (const auto& f : fingers_)
    if (f.touch == touch && f.finger == finger) return f.id;
  if (!create || int(fingers_.size()) >= kMaxFingers) return -1;
  int id = 1;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; })) ++id;
  fingers_.push_back({touch, finger, id});
  return id;
}

bool SdlInput::handleFinger(const SDL_Event& e, InputState& s, int w, int h) {
  const auto& t = e.tfinger;
  if (t.touchId == SDL_MOUSE_TOUCHID) return false;  // SDL's copy of a mouse event
  // SDL gives finger positions as 0..1 from the top left, so y is flipped: y 0.25 in a window 800
  // high becomes 600.
  Vec2 p(t.x * float(w), (1.0f - t.y) * float(h));
  int id = fingerId(t.touchId, t.fingerId, e.type == SDL_FINGERDOWN);
  if (id < 0) return false;
  if (e.type == SDL_FINGERDOWN) {
    pointer(s, id, p, true);
  } else if (e.type == SDL_FINGERMOTION) {
    move(s, id, p);
  } else {
    pointer(s, id, p, false);
    // The id becomes free only after the release has been fed under it.
    std::erase_if(fingers_, [&](const Finger& f) { return f.id == id; });
  }
  return true;
}

bool SdlInput::handleController(const SDL_Event& e, InputState& s) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device, which is a device index; for a removed one it is an instance id,
      // hence the lookup through the joystick below.
      if (auto* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
      else Log::warnf("cannot open game controller {} ({})", e.cdevice.which, SDL_GetError());
      return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = std::find_if(controllers_.begin(), controllers_.end(), [&](SDL_GameController* c) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == e.cdevice.which;
      });
      if (it != controllers_.end()) {
        SDL_GameControllerClose(*it);
        controllers_.erase(it);
      }
      // A stick pulled out mid-turn must not keep steering.
      for (const auto& a : detail::kAxes) padAxis(s, a.axis, 0);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION:
      for (const auto& a : detail::kAxes)
        if (a.sdl == e.caxis.axis) {
          padAxis(s, a.axis, detail::stickValue(e.caxis.value));
          return true;
        }
      return false;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      for (const auto& b : detail::kButtons)
        if (b.sdl == e.cbutton.button) {
          padButton(s, b.button, e.type == SDL_CONTROLLERBUTTONDOWN);
          return true;
        }
      return false;
    default: return false;
  }
}

bool SdlInput::handleEvent(const SDL_Event& e, InputState& s, int w, int h) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return handleKey(e, s);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also makes mouse events from touches; those are dropped because the finger events
      // already feed the same touch.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      pointer(s, 0, Vec2(float(e.button.x), float(h - e.button.y)), e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      move(s, 0, Vec2(float(e.motion.x), float(h - e.motion.y)));
      s.mouseMotion(Vec2(float(e.motion.xrel), float(-e.motion.yrel)));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: return handleFinger(e, s, w, h);
    case SDL_SENSORUPDATE:
      if (!accelerometer_ || e.sensor.which != accelerometerId_) return false;
      tilt(s, -Vec3(e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]) / kGravity);
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return false;
      releaseAll(s);
      return true;
    case SDL_APP_WILLENTERBACKGROUND: releaseAll(s); return true;
    default: return handleController(e, s);
  }
}

// --- per frame ------------------------------------------------------------------

void SdlInput::update(InputState& s, double frameClock) {
  constexpr double kLongestStep = 0.25;  // seconds; a stall must not fling the stand-in
  // The first call has no earlier clock, and a clock that steps back gives a negative difference;
  // both yield 0, so the tilt does not move.
  double dt = lastClock_ ? std::clamp(frameClock - *lastClock_, 0.0, kLongestStep) : 0.0;
  lastClock_ = frameClock;
  if (tiltStandInActive()) {
    float step = kStandInSpeed * float(dt);
    // Opposite keys cancel to a target of 0. At 60 frames per second a step is 2 degrees, so the
    // full tilt of 30 takes 15 frames.
    float roll = detail::approach(roll_, kStandInMaxAngle * float(int(tiltRight_) - int(tiltLeft_)), step);
    float pitch = detail::approach(pitch_, kStandInMaxAngle * float(int(tiltDown_) - int(tiltUp_)), step);
    if (roll != roll_ || pitch != pitch_) {
      roll_ = roll, pitch_ = pitch;
      float r = glm::radians(roll_), p = glm::radians(pitch_);
      // Gravity seen by a device rolled by r and pitched by p from lying face up.
      tilt(s, Vec3(std::sin(r) * std::cos(p), std::sin(p), -std::cos(r) * std::cos(p)));
    }
  }
  // Comes last so that the tilt fed above reaches the recorder before the frame is closed.
  if (recorder_) recorder_->frame(frameClock);
}

InputSystem::Feeder SdlInput::feeder() {
  return [this](InputState& s, double frameClock) { update(s, frameClock); };
}

}  // namespace mp
