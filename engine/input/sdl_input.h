#pragma once
// Live input devices on SDL2, fed into the same InputState as replays. The
// windowed app polls SDL and passes every event to handleEvent, and adds
// feeder() to the InputSystem so the tilt stand-in and the recorder run at
// each frame's input step.
//
//   keyboard     SDL keycodes (the layout's letters) -> Key; auto-repeat dropped
//   mouse        the left button is one touch, pointer id 0; motion also feeds
//                "Mouse X". Positions in pixels, origin bottom-left (y flipped)
//   touch        SDL fingers -> pointer ids 1, 2, ... (the lowest free; never 0,
//                so a mouse and a finger never share an id); normalized
//                positions are scaled to the window. At most kMaxFingers.
//   tilt         the first SDL_SENSOR_ACCEL, m/s^2 -> g, negated so a device
//                lying face up reads (0, 0, -1) as the state's default does
//   tilt keys    without an accelerometer, I/J/K/L tilt a virtual device
//                (J/L: left/right side down, x -/+; I/K: top edge down/up,
//                y +/-), up to kStandInMaxAngle, back to flat on release.
//                These four keys then do not reach the game as keys.
//   controllers  buttons -> padButtonEvent, sticks and triggers ->
//                padAxisEvent past a dead zone (sticks -1..1 with down +,
//                triggers 0..1); the state's PadMap says what they mean
//                (by default A brakes, B horn, X R, Y camera, Start pause,
//                the pad's arrows the arrow keys, the left stick steers and
//                drives). The Guide button is the system's and not read.
//   focus lost   (or the app going to the background) -> releaseAll
//
// Known limit: positions are in SDL window units; on high-DPI displays the
// app must pass the window size in the same units as the renderer's pixels.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/input/input_state.h"
#include "engine/input/key.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Sensor;

namespace mp {

class InputRecorder;

class SdlInput {
 public:
  /// Most fingers tracked at once; further fingers are ignored.
  static constexpr int kMaxFingers = 10;
  /// Stick deflection (0..1) below which it reads 0, so a resting stick does not drift.
  static constexpr float kStickDeadZone = 0.15f;
  /// Largest tilt of the key stand-in, degrees.
  static constexpr float kStandInMaxAngle = 30.0f;
  /// How fast the stand-in tilts toward its target, degrees per second.
  static constexpr float kStandInSpeed = 120.0f;
  /// Standard gravity, m/s^2: SDL reports accelerometers in m/s^2.
  static constexpr float kGravity = 9.80665f;

  SdlInput();
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  /// Starts SDL's sensor and game-controller subsystems and opens the first
  /// accelerometer. False (with a warning) when neither subsystem starts;
  /// keyboard, mouse and touch work without it. Controllers open as SDL
  /// announces them (SDL_CONTROLLERDEVICEADDED).
  [[nodiscard]] bool openDevices();
  void closeDevices();

  /// Translates one polled event into `state`; true when it was input this
  /// class used. `windowWidth`/`windowHeight`: the window's size in pixels.
  bool handleEvent(const SDL_Event& e, InputState& state, int windowWidth, int windowHeight);

  /// Once per frame, at the input step: moves the tilt stand-in and has the
  /// recorder write the frame's events. `frameClock`: seconds.
  void update(InputState& state, double frameClock);
  /// update() as an InputSystem feeder; this object must outlive the system's use of it.
  InputSystem::Feeder feeder();

  /// Also tells `recorder` (or nobody, for nullptr) every event it feeds.
  void setRecorder(InputRecorder* recorder) { recorder_ = recorder; }

  bool hasAccelerometer() const { return accelerometer_ != nullptr; }
  /// True while I/J/K/L drive the tilt (no accelerometer open).
  bool tiltStandInActive() const { return accelerometer_ == nullptr; }

  /// The Key for an SDL keycode, or nothing for keys the game has no name for.
  static std::optional<Key> keyFromSdl(int32_t sdlKeycode);

 private:
  struct Finger {
    int64_t touch;
    int64_t finger;
    int id;
  };
  // The calls that feed the state, each also told to the recorder.
  void key(InputState& s, Key k, bool down);
  void pointer(InputState& s, int id, Vec2 p, bool down);
  void move(InputState& s, int id, Vec2 p);
  void tilt(InputState& s, Vec3 g);
  void padButton(InputState& s, PadButton b, bool down);
  void padAxis(InputState& s, PadAxis a, float value);
  void releaseAll(InputState& s);

  bool handleKey(const SDL_Event& e, InputState& s);
  bool handleFinger(const SDL_Event& e, InputState& s, int w, int h);
  bool handleController(const SDL_Event& e, InputState& s);
  int fingerId(int64_t touch, int64_t finger, bool create);

  InputRecorder* recorder_ = nullptr;
  _SDL_Sensor* accelerometer_ = nullptr;
  int32_t accelerometerId_ = -1;
  std::vector<_SDL_GameController*> controllers_;
  std::vector<Finger> fingers_;
  bool subsystems_ = false;
  // The tilt stand-in: which keys are held and where the virtual device is.
  bool tiltLeft_ = false, tiltRight_ = false, tiltUp_ = false, tiltDown_ = false;
  float roll_ = 0, pitch_ = 0;  ///< degrees; roll + = right side down, pitch + = top edge down
  std::optional<double> lastClock_;
};

}  // namespace mp
