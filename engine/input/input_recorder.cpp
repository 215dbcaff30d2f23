/*
 * Turns input callbacks into replay lines in two stages. The event methods only update remembered
 * state or append to a pending queue; frame() then adds the summed drags, the tilt and the axis
 * changes, stamps the whole queue with one time and writes it out. Held keys, buttons and pointers
 * are remembered so that repeats drop out and a release names the widget that took the press. A
 * recording to a file runs from open() through the frames to finish(), which moves the temporary
 * file to its real path.
 */
#include "engine/input/input_recorder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/output_file.h"

namespace mp {

namespace {
/// Written times are cut to this many steps per second (formatReplayEvent prints 4 decimals).
constexpr double kTimeSteps = 1e4;
/// Guards the rounding down against a clock a hair under a step.
constexpr double kTimeSlack = 1e-6;
}  // namespace

InputRecorder::InputRecorder(HitTest hitTest, std::ostream& out) : hitTest_(std::move(hitTest)), out_(&out) {}
InputRecorder::InputRecorder(HitTest hitTest) : hitTest_(std::move(hitTest)) {}

// temporary_ is set only between a successful open() and finish(), so a finished recording is left
// alone here.
InputRecorder::~InputRecorder() {
  if (!temporary_.empty()) {
    file_.close();
    discardOutput(temporary_, path_);
  }
}

bool InputRecorder::open(const std::string& path) {
  std::string temporary = outputTemporaryPath(path);
  if (temporary != path) std::filesystem::remove(temporary);  // a stale one of a reused process id
  file_.open(temporary, std::ios::binary | std::ios::trunc);
  if (!file_) {
    Log::warnf("cannot write the input recording \"{}\"", path);
    return false;
  }
  path_ = path;
  temporary_ = std::move(temporary);
  out_ = &file_;
  *out_ << "# input recording: times are seconds of frame clock\n";
  return true;
}

bool InputRecorder::finish() {
  if (temporary_.empty()) return out_ && !out_->fail();
  file_.close();
  // Checked after close(), because closing flushes the last buffered bytes and that write can fail
  // too.
  bool ok = !file_.fail();
  std::string why;
  if (ok && !commitOutput(temporary_, path_, why)) {
    Log::warnf("cannot put the input recording at \"{}\": {}", path_, why);
    ok = false;
  }
  if (!ok) discardOutput(temporary_, path_);
  temporary_.clear();
  return ok;
}

// Goes straight to the stream instead of through pending_, so it lands ahead of events still
// queued.
void InputRecorder::writeSeed(uint64_t seed) {
  if (!out_) return;
  ReplayEvent e;
  e.verb = ReplayEvent::Seed;
  e.seed = seed;
  *out_ << formatReplayEvent(e) << '\n';
  out_->flush();
}

InputRecorder::Held* InputRecorder::held(int id) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(), [id](const Held& h) { return h.id == id; });
  return it == pointers_.end() ? nullptr : &*it;
}

void InputRecorder::queue(ReplayEvent e) { pending_.push_back(std::move(e)); }

// Zeroes the sum once queued, so a release after frame() does not write the same movement twice.
void InputRecorder::queueDrag(Held& h) {
  if (h.drag == Vec2(0)) return;
  ReplayEvent e;
  e.verb = ReplayEvent::Drag;
  e.target = h.target;
  e.v = Vec3(h.drag, 0);
  queue(std::move(e));
  h.drag = Vec2(0);
}

void InputRecorder::keyEvent(Key k, bool down) {
  if (k == Key::None || k == Key::Count) return;
  // Only changes count: auto-repeat and duplicate releases say nothing new.
  if (down ? !keys_.insert(k).second : keys_.erase(k) == 0) return;
  ReplayEvent e;
  e.verb = ReplayEvent::KeyE;
  e.key = k;
  e.down = down;
  queue(std::move(e));
}

void InputRecorder::padButtonEvent(PadButton b, bool down) {
  if (size_t(b) >= size_t(kPadButtonCount)) return;
  if (down ? !padButtons_.insert(b).second : padButtons_.erase(b) == 0) return;
  ReplayEvent e;
  e.verb = ReplayEvent::PadButtonE;
  e.button = b;
  e.down = down;
  queue(std::move(e));
}

void InputRecorder::padAxisEvent(PadAxis a, float value) {
  // A NaN must not get in: it differs from itself, so frame() would write that axis every frame.
  if (size_t(a) < padAxes_.size() && std::isfinite(value)) padAxes_[size_t(a)] = value;
}

void InputRecorder::pointerEvent(int id, Vec2 p, bool down) {
  Held* h = held(id);
  if (down) {
    if (h) return;  // already down
    std::optional<std::string> target = hitTest_ ? hitTest_(p) : std::nullopt;
    // With no Held entry made, later moves and the release of this id are ignored as well.
    if (!target || target->empty()) return;
    pointers_.push_back(Held{id, *target, p});
    ReplayEvent e;
    e.verb = ReplayEvent::Press;
    e.target = *target;
    queue(std::move(e));
    return;
  }
  if (!h) return;
  // Movement since the last pointerMove() is queued first, so the drag line precedes the release.
  h->drag += p - h->last;
  queueDrag(*h);
  ReplayEvent e;
  e.verb = ReplayEvent::Release;
  e.target = h->target;
  queue(std::move(e));
  // Erased last, since h points into pointers_.
  std::erase_if(pointers_, [id](const Held& x) { return x.id == id; });
}

void InputRecorder::pointerMove(int id, Vec2 p) {
  if (Held* h = held(id)) {
    h->drag += p - h->last;
    h->last = p;
  }
}

void InputRecorder::setAcceleration(Vec3 g) { tilt_ = g; }

void InputRecorder::releaseAll() {
  // Iterates over a copy, because keyEvent() erases from keys_.
  for (Key k : std::set<Key>(keys_)) keyEvent(k, false);
  for (PadButton b : std::set<PadButton>(padButtons_)) padButtonEvent(b, false);
  padAxes_.fill(0);
  while (!pointers_.empty()) pointerEvent(pointers_.front().id, pointers_.front().last, false);
}

void InputRecorder::frame(double frameClock) {
  for (auto& h : pointers_) queueDrag(h);
  if (tilt_ && frameClock - lastTiltTime_ >= kTiltInterval) {
    // Compared with the last written tilt, so slow drift adds up: steps of 0.004 pass the 0.01
    // limit on the third. The first tilt has nothing to compare with and counts as a change of 1.
    Vec3 d = writtenTilt_ ? glm::abs(*tilt_ - *writtenTilt_) : Vec3(1);
    if (std::max({d.x, d.y, d.z}) > kTiltChange) {
      ReplayEvent e;
      e.verb = ReplayEvent::Tilt;
      e.v = *tilt_;
      queue(std::move(e));
      writtenTilt_ = tilt_;
      lastTiltTime_ = frameClock;
    }
  }
  for (size_t i = 0; i < padAxes_.size(); ++i) {
    if (padAxes_[i] == writtenPadAxes_[i]) continue;
    ReplayEvent e;
    e.verb = ReplayEvent::PadAxisE;
    e.padAxis = PadAxis(i);
    e.v.x = padAxes_[i];
    queue(std::move(e));
    writtenPadAxes_[i] = padAxes_[i];
  }
  if (pending_.empty()) return;
  // A clock of 1.23456 gives 12345.6, floored to 12345, so 1.2345 is written.
  double stamp = std::floor(frameClock * kTimeSteps + kTimeSlack) / kTimeSteps;
  for (auto& e : pending_) {
    e.time = std::max(0.0, stamp);
    if (out_) *out_ << formatReplayEvent(e) << '\n';
    ++lines_;
  }
  pending_.clear();
  if (out_) out_->flush();
}

}  // namespace mp
