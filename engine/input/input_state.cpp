/*
 * Turns raw device and replay input into the per-frame state that game code reads. The feeding
 * methods push Events under mutex_ and leave held keys, axes and touches alone until beginFrame.
 * beginFrame clears the one-frame flags, swaps the queue out under the lock and passes each event
 * to apply, which updates keys, pad, touches and axis inputs. Only then are the mouse total and
 * the two smoothed axes worked out, so they see the whole frame's events. Reading takes no lock,
 * so it belongs on the thread that calls beginFrame.
 */
#include "engine/input/input_state.h"

#include <algorithm>
#include <cmath>

namespace mp {

namespace {
/// "Mouse X" per pixel of motion in a frame.
constexpr float kMouseSensitivity = 0.1f;
}  // namespace

InputState::InputState(AxisSettings axes) : settings_(axes) {
  // Each row is negA, negB, posA, posB, and its position must match axisIndex and padValue: 0 is
  // Horizontal, 1 is Vertical.
  axes_[0] = {Key::Left, Key::A, Key::Right, Key::D};
  axes_[1] = {Key::Down, Key::S, Key::Up, Key::W};
}

int InputState::axisIndex(std::string_view name) {
  if (name == "Horizontal") return 0;
  if (name == "Vertical") return 1;
  // "Mouse X" has no slot here, so axis and axisRaw test for it before they ask, and
  // setExternalAxis drops it.
  return -1;
}

void InputState::keyEvent(Key k, bool down) {
  if (k == Key::None || k == Key::Count) return;
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::KeyE, k, down});
}
void InputState::pointerEvent(int id, Vec2 p, bool down) {
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::PointerE, Key::None, down, id, Vec3(p, 0)});
}
void InputState::pointerMove(int id, Vec2 p) {
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::MoveE, Key::None, false, id, Vec3(p, 0)});
}
void InputState::mouseMotion(Vec2 d) {
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::MotionE, Key::None, false, 0, Vec3(d, 0)});
}
void InputState::setAcceleration(Vec3 g) {
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::AccelE, Key::None, false, 0, g});
}
void InputState::setExternalAxis(std::string_view axis, float value) {
  int i = axisIndex(axis);
  if (i < 0) return;
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::AxisE, Key::None, false, 0, Vec3(std::clamp(value, -1.0f, 1.0f), 0, 0), i});
}
Vec3 InputState::acceleration() const {
  // Uncalibrated, exactly as measured, so replays repeat to the bit.
  if (tilt_ == TiltCalibration{}) return acceleration_;
  // Neutral (0, -0.6, -0.8), sensitivity 2 and a reading of (0.1, -0.6, -0.8) give (0.2, 0, -1).
  return TiltCalibration{}.neutral + (acceleration_ - tilt_.neutral) * tilt_.sensitivity;
}

InputState::KeyMap InputState::identityKeyMap() {
  KeyMap m{};
  for (int i = 0; i < kKeyCount; ++i) m[size_t(i)] = Key(i);
  return m;
}

void InputState::padButtonEvent(PadButton b, bool down) {
  if (size_t(b) >= size_t(kPadButtonCount)) return;
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::PadButtonE, Key::None, down, int(b)});
}
void InputState::padAxisEvent(PadAxis a, float value) {
  // A NaN would pass through std::clamp unchanged, so non-finite values are dropped first.
  if (size_t(a) >= size_t(kPadAxisCount) || !std::isfinite(value)) return;
  const bool trigger = a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::PadAxisE, Key::None, false, int(a), Vec3(std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f), 0, 0)});
}
void InputState::setPadMap(const PadMap& map) {
  // The map changes at once but the release is queued. Presses still waiting ahead of it are read
  // through the new map and let go in the same frame.
  padMap_ = map;
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::PadReleaseE});
}

void InputState::setKey(Key read, bool down) {
  size_t i = size_t(read);
  // Only a change of state sets a flag, so a repeated down is no new press. Down and up within one
  // frame leave the key unheld with both flags set, so a quick tap is not lost.
  if (down && !held_[i]) pressed_[i] = true;
  if (!down && held_[i]) released_[i] = true;
  held_[i] = down;
}

void InputState::releasePad() {
  for (Key& k : padHeld_) {
    // Count would index past held_. When two buttons hold one key, the second call finds it
    // already up and does nothing.
    if (k != Key::None && k != Key::Count) setKey(k, false);
    k = Key::Count;
  }
}

float InputState::padValue(int axis) const {
  auto at = [&](PadAxis a) { return padAxes_[size_t(a)]; };
  if (axis == 0) {
    const float v = at(padMap_.steer == PadStick::Right ? PadAxis::RightX : PadAxis::LeftX);
    return padMap_.invertSteer ? -v : v;
  }
  // The device reports a stick pushed up as negative; up drives forward.
  float v = padMap_.drive == PadStick::Triggers ? at(PadAxis::RightTrigger) - at(PadAxis::LeftTrigger)
          : -at(padMap_.drive == PadStick::Right ? PadAxis::RightY : PadAxis::LeftY);
  return padMap_.invertDrive ? -v : v;
}

void InputState::releaseAll() {
  std::lock_guard lock(mutex_);
  queue_.push_back({Event::ReleaseAllE});
}

void InputState::apply(const Event& e) {
  switch (e.kind) {
    case Event::KeyE: {
      const Key read = keyMap_[size_t(e.key)];
      if (read != Key::None) setKey(read, e.down);
      break;
    }
    case Event::PadButtonE: {
      Key& held = padHeld_[size_t(e.id)];
      // The button is already in the state this event reports: a second down, or an up after
      // releaseAll or setPadMap had let it go.
      if (e.down == (held != Key::Count)) break;  // no change
      const Key read = e.down ? padMap_.buttons[size_t(e.id)] : held;
      if (e.down) padPressed_[size_t(e.id)] = true;
      // Updated before the search below, or a button being released would find itself and keep its
      // key down.
      held = e.down ? read : Key::Count;
      // Another button still held as the same key keeps it down.
      if (read != Key::None && (e.down || std::find(padHeld_.begin(), padHeld_.end(), read) == padHeld_.end()))
        setKey(read, e.down);
      break;
    }
    case Event::PadAxisE: padAxes_[size_t(e.id)] = e.v.x; break;
    case Event::PadReleaseE: releasePad(); break;
    case Event::PointerE: {
      Vec2 p(e.v);
      pointerEvents_.push_back({e.down ? PointerRecord::Down : PointerRecord::Up, e.id, p});
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.id; });
      if (e.down) {
        if (it == touches_.end()) touches_.push_back(Touch{e.id, p, Vec2(0), TouchPhase::Began});
        else it->position = p;
      } else if (it != touches_.end()) {
        it->deltaPosition += p - it->position;
        it->position = p;
        // Marked rather than erased, so readers see Ended for one frame and the test below still
        // finds this touch at the front.
        it->phase = TouchPhase::Ended;
      }
      if (touches_.empty() || touches_.front().id == e.id || e.id == 0) {
        if (e.down && !pointerHeld_) pointerDown_ = true;
        if (!e.down && pointerHeld_) pointerUp_ = true;
        pointerHeld_ = e.down;
        pointerPos_ = p;
      }
      break;
    }
    case Event::MoveE: {
      Vec2 p(e.v);
      pointerEvents_.push_back({PointerRecord::Move, e.id, p});
      for (auto& t : touches_)
        if (t.id == e.id) {
          // A finger dragged across the screen turns "Mouse X" as the mouse does
          // (the mouse, id 0, reports its own motion).
          if (e.id != 0 && t.phase != TouchPhase::Ended) mouseXAccum_ += p.x - t.position.x;
          t.deltaPosition += p - t.position;
          t.position = p;
          if (t.phase == TouchPhase::Stationary) t.phase = TouchPhase::Moved;
        }
      if (touches_.empty() || touches_.front().id == e.id) pointerPos_ = p;
      break;
    }
    case Event::MotionE: mouseXAccum_ += e.v.x; break;
    case Event::AccelE: acceleration_ = e.v; break;
    case Event::AxisE: axes_[size_t(e.axis)].external = e.v.x; break;
    case Event::ReleaseAllE:
      for (size_t i = 0; i < size_t(kKeyCount); ++i)
        if (held_[i]) released_[i] = true;
      held_.reset();
      if (pointerHeld_) pointerUp_ = true;
      pointerHeld_ = false;
      for (auto& t : touches_) t.phase = TouchPhase::Ended;
      for (auto& a : axes_) a.external = 0;
      padHeld_.fill(Key::Count);
      padAxes_.fill(0);
      break;
  }
}

void InputState::updateAxis(AxisState& a, float dt) {
  float target = 0;
  if (held_[size_t(a.posA)] || held_[size_t(a.posB)]) target += 1;
  if (held_[size_t(a.negA)] || held_[size_t(a.negB)]) target -= 1;
  if (target != 0) {
    // With the default settings and dt 0.1, a value of 0.6 facing target -1 drops to 0 and then
    // steps to -0.3 in the same frame.
    if (settings_.snap && a.value * target < 0) a.value = 0;
    float step = settings_.sensitivity * dt;
    a.value = target > a.value ? std::min(target, a.value + step) : std::max(target, a.value - step);
  } else {
    float step = settings_.gravity * dt;
    a.value = a.value > 0 ? std::max(0.0f, a.value - step) : std::min(0.0f, a.value + step);
  }
}

void InputState::beginFrame(float dt) {
  pressed_.reset();
  released_.reset();
  padPressed_.reset();
  pointerDown_ = pointerUp_ = false;
  pointerEvents_.clear();
  // Touches that ended last frame are gone; the rest start still.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
  for (auto& t : touches_) {
    t.deltaPosition = Vec2(0);
    t.phase = TouchPhase::Stationary;
  }
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short and lets apply run without it; events fed meanwhile wait for
    // the next frame. scratch_ was cleared at the end of the last frame, so queue_ starts empty.
    std::swap(queue_, scratch_);
  }
  for (auto& e : scratch_) apply(e);
  scratch_.clear();
  mouseX_ = mouseXAccum_ * kMouseSensitivity;
  mouseXAccum_ = 0;
  for (size_t i = 0; i < axes_.size(); ++i) {
    axes_[i].pad = padValue(int(i));
    updateAxis(axes_[i], dt);
  }
}

float InputState::AxisState::strongest(float keys) const {
  // The strongest of the keys, the stick and whatever else feeds the axis.
  float v = std::abs(external) > std::abs(keys) ? external : keys;
  // A tie keeps the earlier source, so keys win over an equal external or pad value. Keys 0.3,
  // external -0.6 and pad 0.5 give -0.6.
  return std::abs(pad) > std::abs(v) ? pad : v;
}

float InputState::axis(std::string_view name) const {
  if (name == "Mouse X") return mouseX_;
  int i = axisIndex(name);
  if (i < 0) return 0;
  const float v = axes_[size_t(i)].strongest(axes_[size_t(i)].value);
  return std::abs(v) < settings_.dead ? 0 : v;
}

float InputState::axisRaw(std::string_view name) const {
  if (name == "Mouse X") return mouseX_;
  int i = axisIndex(name);
  if (i < 0) return 0;
  const auto& a = axes_[size_t(i)];
  // Keys count at once as -1, 0 or 1, without smoothing or dead zone; opposite keys cancel to 0.
  float t = 0;
  if (held_[size_t(a.posA)] || held_[size_t(a.posB)]) t += 1;
  if (held_[size_t(a.negA)] || held_[size_t(a.negB)]) t -= 1;
  return a.strongest(t);
}

}  // namespace mp
