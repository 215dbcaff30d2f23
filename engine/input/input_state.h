#pragma once
// The input state behaviours read: keys (held, pressed this frame, released this
// frame), the smoothed axes "Horizontal" and "Vertical", "Mouse X", the pointer,
// touches and the acceleration. Game controller buttons and sticks come in as
// themselves and read as keys and axes through the PadMap, apart from the
// keyboard's key map. Devices and replays feed events between frames;
// beginFrame applies them in arrival order, so the same events give the same
// frames whether they came from a player or a replay.

#include <array>
#include <bitset>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/key.h"
#include "engine/input/pad.h"

namespace mp {

enum class TouchPhase { Began, Moved, Stationary, Ended };

/// A pointer event as applied in this frame, in arrival order (for the user interface).
struct PointerRecord {
  enum Kind { Up, Down, Move } kind;
  int id;
  Vec2 position;
};

struct Touch {
  int id = 0;
  Vec2 position{0};       ///< screen pixels, origin bottom-left
  Vec2 deltaPosition{0};  ///< since the last frame
  TouchPhase phase = TouchPhase::Began;
};

/// How the acceleration reads: the device's reading when the player holds it
/// level, and how strongly tilting away from that counts (1: as measured).
/// The default reads the device as it is.
struct TiltCalibration {
  Vec3 neutral{0, 0, -1};  ///< g
  float sensitivity = 1;
  friend bool operator==(const TiltCalibration&, const TiltCalibration&) = default;
};

/// How a virtual axis follows its keys.
struct AxisSettings {
  float sensitivity = 3.0f;  ///< units per second toward a held key's target
  float gravity = 3.0f;      ///< units per second back to 0 when no key is held
  float dead = 0.001f;       ///< values closer to 0 than this read 0
  bool snap = true;          ///< pressing the opposite way jumps through 0 at once
};

class InputState {
 public:
  explicit InputState(AxisSettings axes = {});

  // Feeding: any thread, between frames.
  void keyEvent(Key k, bool down);
  /// A pointer (mouse = id 0, touches = their ids) went down, moved or went up.
  void pointerEvent(int id, Vec2 screenPos, bool down);
  void pointerMove(int id, Vec2 screenPos);
  void mouseMotion(Vec2 deltaPixels);
  void setAcceleration(Vec3 g);
  /// A controller stick's value for an axis (-1..1); the larger of stick and keys wins.
  void setExternalAxis(std::string_view axis, float value);
  /// A controller button went down or up; it reads as the key the pad map gives it.
  void padButtonEvent(PadButton b, bool down);
  /// A controller axis moved (sticks -1..1, triggers 0..1, past the device's dead zone).
  void padAxisEvent(PadAxis a, float value);
  /// Forgets held keys, buttons, sticks and pointers (focus lost).
  void releaseAll();

  /// For each key pressed, the key the game reads (Key::None: ignored); the
  /// identity unless the player rebinds. Main thread, between frames.
  using KeyMap = std::array<Key, kKeyCount>;
  static KeyMap identityKeyMap();
  /// Held keys are let go, so none stays down under a key it no longer maps to.
  void setKeyMap(const KeyMap& map) {
    keyMap_ = map;
    releaseAll();
  }
  const KeyMap& keyMap() const { return keyMap_; }
  /// What the controller's buttons and sticks mean; keys held by its buttons
  /// are let go. Main thread, between frames.
  void setPadMap(const PadMap& map);
  const PadMap& padMap() const { return padMap_; }
  /// How "Horizontal" and "Vertical" follow their keys. Main thread, between frames.
  void setAxisSettings(const AxisSettings& a) { settings_ = a; }
  const AxisSettings& axisSettings() const { return settings_; }

  /// Applies queued events; dt is the real frame time, seconds.
  void beginFrame(float dt);

  // Reading.
  bool key(Key k) const { return held_[size_t(k)]; }
  bool keyDown(Key k) const { return pressed_[size_t(k)]; }
  bool keyUp(Key k) const { return released_[size_t(k)]; }
  bool anyKey() const { return held_.any(); }
  /// Controller buttons as pressed, whatever the pad map makes of them.
  bool padButton(PadButton b) const { return padHeld_[size_t(b)] != Key::Count; }
  bool padButtonDown(PadButton b) const { return padPressed_[size_t(b)]; }
  float padAxis(PadAxis a) const { return padAxes_[size_t(a)]; }
  /// "Horizontal", "Vertical" (smoothed), "Mouse X" (horizontal motion this frame of
  /// the mouse and of held touches, 0.1 per pixel); unknown names read 0.
  float axis(std::string_view name) const;
  float axisRaw(std::string_view name) const;
  /// The acceleration in g, through the tilt calibration: the neutral reads (0, 0, -1).
  Vec3 acceleration() const;
  /// As the device (or the replay) gave it.
  Vec3 rawAcceleration() const { return acceleration_; }
  void setTiltCalibration(const TiltCalibration& t) { tilt_ = t; }
  const TiltCalibration& tiltCalibration() const { return tilt_; }

  // The pointer: the mouse, or the first touch.
  bool pointerHeld() const { return pointerHeld_; }
  bool pointerDown() const { return pointerDown_; }
  bool pointerUp() const { return pointerUp_; }
  Vec2 pointerPosition() const { return pointerPos_; }
  const std::vector<Touch>& touches() const { return touches_; }
  /// The pointer events applied by the last beginFrame, in order.
  const std::vector<PointerRecord>& pointerEvents() const { return pointerEvents_; }

 private:
  struct Event {
    enum Kind { KeyE, PointerE, MoveE, MotionE, AccelE, AxisE, PadButtonE, PadAxisE, PadReleaseE, ReleaseAllE } kind;
    Key key = Key::None;
    bool down = false;
    int id = 0;
    Vec3 v{0};
    int axis = 0;
  };
  struct AxisState {
    Key negA, negB, posA, posB;
    float value = 0;
    float external = 0;
    float pad = 0;
    float strongest(float keys) const;
  };
  void apply(const Event& e);
  void setKey(Key read, bool down);
  void releasePad();
  float padValue(int axis) const;
  void updateAxis(AxisState& a, float dt);
  static int axisIndex(std::string_view name);

  std::mutex mutex_;
  std::vector<Event> queue_, scratch_;
  std::bitset<kKeyCount> held_, pressed_, released_;
  std::array<AxisState, 2> axes_;
  AxisSettings settings_;
  KeyMap keyMap_ = identityKeyMap();
  PadMap padMap_;
  /// The key each held button reads as (Key::None: nothing, Key::Count: not held),
  /// so a button let go after the map changed lets go of what it pressed.
  std::array<Key, kPadButtonCount> padHeld_ = filledPad(Key::Count);
  std::bitset<kPadButtonCount> padPressed_;
  std::array<float, kPadAxisCount> padAxes_{};
  static std::array<Key, kPadButtonCount> filledPad(Key k) {
    std::array<Key, kPadButtonCount> a;
    a.fill(k);
    return a;
  }
  TiltCalibration tilt_;
  float mouseX_ = 0, mouseXAccum_ = 0;
  Vec3 acceleration_{0, 0, -1};
  bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false;
  Vec2 pointerPos_{0};
  std::vector<Touch> touches_;
  std::vector<PointerRecord> pointerEvents_;
};

}  // namespace mp
