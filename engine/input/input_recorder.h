#pragma once
// Records live input as a replay that plays back the same run. It sees the
// same events the InputState gets (SdlInput forwards them) and writes them,
// one line each, stamped with the frame clock of the frame that applied them:
//
//   key NAME down|up           every key change (repeats dropped)
//   tilt X Y Z                 the acceleration, at most every kTiltInterval
//                              and only when it moved more than kTiltChange
//   pad BUTTON down|up         every controller button change, as pressed
//                              (the replay's own pad map gives it its meaning,
//                              as its key map does for keys)
//   pad AXIS VALUE             a controller axis, its last value in a frame
//                              when it changed (the state reads no other)
//   press TARGET               a pointer went down on a widget
//   drag TARGET DX DY          it moved while held (pixels, summed per frame)
//   release TARGET             it went up (on the widget that took the press)
//
// TARGET comes from the app's hit test: the scene path of the widget under
// the pointer. Presses on nothing are not recorded. Times are written rounded down to
// 0.1 ms, so an event applied at frame clock t replays at the same frame.

#include <array>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/key.h"
#include "engine/input/pad.h"
#include "engine/input/replay.h"

namespace mp {

class InputRecorder {
 public:
  /// The widget under a screen position (pixels, origin bottom-left), as a scene path.
  using HitTest = std::function<std::optional<std::string>(Vec2 screenPos)>;

  /// Seconds of frame clock between two tilt lines, at most one line per interval.
  static constexpr double kTiltInterval = 0.1;
  /// Change of the acceleration (g, any axis) below which no new tilt line is written.
  static constexpr float kTiltChange = 0.01f;

  /// Writes to `out` (which must outlive the recorder).
  InputRecorder(HitTest hitTest, std::ostream& out);
  /// Writes nowhere until open() succeeds.
  explicit InputRecorder(HitTest hitTest);

  /// Starts writing to a file, under a temporary name until finish(); false
  /// with a warning when it cannot be created.
  [[nodiscard]] bool open(const std::string& path);
  /// Closes the file and puts it at its path (replacing what was there); false
  /// when any write failed, and then no file is left (the old one, if any, stays).
  [[nodiscard]] bool finish();
  /// An unfinished recording's temporary file is removed.
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;
  /// Writes the run's random seed, so the replay draws the same chances.
  void writeSeed(uint64_t seed);

  // Observing, between frames (the same calls InputState takes).
  void keyEvent(Key k, bool down);
  void pointerEvent(int id, Vec2 screenPos, bool down);
  void pointerMove(int id, Vec2 screenPos);
  void setAcceleration(Vec3 g);
  void padButtonEvent(PadButton b, bool down);
  void padAxisEvent(PadAxis a, float value);
  void releaseAll();

  /// At the frame's input step: writes what was observed since the last frame,
  /// stamped with `frameClock` (seconds), and flushes the file.
  void frame(double frameClock);

  /// Lines written so far.
  size_t linesWritten() const { return lines_; }
  /// True once a write to the file failed (a full device, a removed disk).
  bool failed() const { return out_ && out_->fail(); }

 private:
  struct Held {
    int id;
    std::string target;
    Vec2 last;
    Vec2 drag{0};
  };
  Held* held(int id);
  void queue(ReplayEvent e);
  void queueDrag(Held& h);

  HitTest hitTest_;
  std::ofstream file_;
  std::string path_, temporary_;  ///< of an open file, until finish()
  std::ostream* out_ = nullptr;
  std::vector<ReplayEvent> pending_;
  std::set<Key> keys_;
  std::set<PadButton> padButtons_;
  std::array<float, kPadAxisCount> padAxes_{}, writtenPadAxes_{};
  std::vector<Held> pointers_;
  std::optional<Vec3> tilt_, writtenTilt_;
  double lastTiltTime_ = -1e9;
  size_t lines_ = 0;
};

}  // namespace mp
