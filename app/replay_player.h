#pragma once
// Plays a replay into a running engine: key and tilt events go to the input
// state; calls run a registered operation of the first live behaviour of a
// type; clicks, presses, releases and drags go through the pointer at the
// target widget's centre, so they reach whatever a player would hit there.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/replay.h"

namespace mp {
class Engine;
class InputState;
class SceneObject;
}  // namespace mp

namespace mp::app {

/// How pointer events reach widgets (the user interface provides it).
struct PointerDriver {
  /// Screen position (pixels, origin bottom-left) of the widget's centre; empty when it has none.
  std::function<std::optional<Vec2>(SceneObject&)> centreOf;
  /// What a pointer at a screen position lands on; unset: nothing is checked.
  std::function<SceneObject*(Vec2)> hitAt;
};

class ReplayPlayer {
 public:
  ReplayPlayer(std::string file, std::vector<ReplayEvent> events) : file_(std::move(file)), events_(std::move(events)) {}

  /// Checks what can be checked before the run: types, fields and operations named.
  [[nodiscard]] std::optional<std::string> validate() const;
  /// Runs every event due at `frameClock`; on a bad event stops and keeps the error.
  void feed(Engine& e, InputState& in, double frameClock);

  void setPointerDriver(PointerDriver d) { pointer_ = std::move(d); }
  const std::optional<std::string>& error() const { return error_; }
  bool finished() const { return next_ >= events_.size() && later_.empty(); }
  /// Line numbers of events timed after `seconds`, in time order.
  [[nodiscard]] std::vector<int> linesAfter(double seconds) const;

  /// The object a target names: a scene path, or Type.field / Type.field[i].
  [[nodiscard]] static SceneObject* resolveTarget(Engine& e, const std::string& target, std::string& why);

 private:
  void run(Engine& e, InputState& in, const ReplayEvent& ev);
  void fail(const ReplayEvent& ev, const std::string& what);
  /// Warns when a pointer at `at` would not reach `target` (covered, or not interactable yet).
  void warnIfMissed(const ReplayEvent& ev, SceneObject& target, Vec2 at) const;

  std::string file_;
  std::vector<ReplayEvent> events_;
  size_t next_ = 0;
  std::optional<std::string> error_;
  PointerDriver pointer_;
  struct Held {
    int id;
    Vec2 pos;
  };
  std::vector<std::pair<std::string, Held>> held_;
  int nextPointerId_ = 1;
  struct Later {
    int frames;  ///< frames from now
    std::function<void(InputState&)> step;
  };
  std::vector<Later> later_;
};

}  // namespace mp::app
