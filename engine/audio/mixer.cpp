/*
 * Turns the main thread's list of wanted sounds into stereo samples and reports which ones have
 * ended. A submitted set waits in pending_ until mix or advance takes it over, and syncVoices then
 * carries the state of running voices into the new list. Each voice is resampled by linear
 * interpolation and added to the buffer. Ended ids gather in finishedLocal_ and move to
 * finishedShared_ once the lock is free, where takeFinished collects them.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace mp {

Mixer::Mixer(int sampleRate) : sampleRate_(sampleRate) {
  assert(sampleRate > 0);
  pending_.reserve(kReservedVoices);
  current_.reserve(kReservedVoices);
  voices_.reserve(kReservedVoices);
  scratch_.reserve(kReservedVoices);
  finishedShared_.reserve(kReservedVoices);
  finishedLocal_.reserve(kReservedVoices);
}

void Mixer::submit(std::vector<VoiceState>& states) {
  // Sorting happens before the lock is taken, so the lock covers little more than a swap. The
  // merge in syncVoices depends on this order.
  std::sort(states.begin(), states.end(), [](auto& a, auto& b) { return a.playId < b.playId; });
  {
    std::lock_guard lock(mutex_);
    std::swap(pending_, states);
    hasPending_ = true;
  }
  states.clear();  // the older set's clips are released here, on the main thread
}

void Mixer::takeFinished(std::vector<uint64_t>& out) {
  std::lock_guard lock(mutex_);
  out.insert(out.end(), finishedShared_.begin(), finishedShared_.end());
  finishedShared_.clear();
}

void Mixer::takeUpdate() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  // When the lock is busy, the voices and the unsent finished ids stay as they are until a later
  // call.
  if (!lock.owns_lock()) return;
  if (hasPending_) {
    std::swap(current_, pending_);
    hasPending_ = false;
    syncVoices();
  }
  publishFinished(lock);
}

void Mixer::publishFinished(std::unique_lock<std::mutex>& lock) {
  if (!lock.owns_lock() || finishedLocal_.empty()) return;
  finishedShared_.insert(finishedShared_.end(), finishedLocal_.begin(), finishedLocal_.end());
  finishedLocal_.clear();
}

void Mixer::reportFinished() {
  if (finishedLocal_.empty()) return;
  std::unique_lock lock(mutex_, std::try_to_lock);
  publishFinished(lock);
}

// Merges the new states (sorted by playId) with the running voices (also sorted):
// known ids keep their position, new ids start at 0, missing ids stop.
void Mixer::syncVoices() {
  scratch_.clear();
  size_t vi = 0;
  for (const auto& s : current_) {
    if (!s.clip || s.clip->empty()) continue;
    while (vi < voices_.size() && voices_[vi].playId < s.playId) ++vi;
    Voice v;
    // The previous set now sits in pending_ under the held lock and still owns its clips, so an
    // equal pointer cannot be a new clip at a reused address.
    bool known = vi < voices_.size() && voices_[vi].playId == s.playId && voices_[vi].clip == s.clip.get();
    if (known) {
      // The copy includes the finished flag, so an ended voice that is submitted again stays
      // silent and is not reported twice.
      v = voices_[vi];
    } else {
      v.playId = s.playId;
      v.clip = s.clip.get();
      v.gainLeft = s.gainLeft;  // a new voice starts at its level; later changes glide
      v.gainRight = s.gainRight;
    }
    v.targetLeft = s.gainLeft;
    v.targetRight = s.gainRight;
    v.pitch = std::max(0.0f, s.pitch);
    v.loop = s.loop;
    scratch_.push_back(v);
  }
  std::swap(voices_, scratch_);
}

// A 22050 Hz clip at pitch 2 on a 44100 Hz output gives 2 * 22050 / 44100 = 1 clip frame per
// output frame.
double Mixer::step(const Voice& v) const { return double(v.pitch) * v.clip->sampleRate() / sampleRate_; }

bool Mixer::move(Voice& v, double clipFrames) {
  double length = double(v.clip->frames());
  v.position += clipFrames;
  if (v.position < length) return true;
  if (v.loop) {
    // The overshoot is kept: in a clip of 1000 frames, position 1003 becomes 3. fmod also copes
    // with a step longer than the whole clip.
    v.position = std::fmod(v.position, length);
    return true;
  }
  v.finished = true;
  finishedLocal_.push_back(v.playId);
  return false;
}

void Mixer::render(Voice& v, float* out, int frames) {
  const AudioClip& c = *v.clip;
  const float* s = c.samples().data();
  const size_t length = c.frames();
  const int ch = c.channels();
  const double dt = step(v);
  // Gains glide across the buffer so a volume or pan change does not click.
  const float dl = (v.targetLeft - v.gainLeft) / float(frames);
  const float dr = (v.targetRight - v.gainRight) / float(frames);
  for (int i = 0; i < frames; ++i) {
    size_t i0 = size_t(v.position);
    float frac = float(v.position - double(i0));
    size_t i1 = i0 + 1;
    // The last frame has no successor: a loop blends towards frame 0, a one-shot holds its final
    // sample.
    if (i1 >= length) i1 = v.loop ? 0 : i0;
    float l, r;
    if (ch == 1) {
      l = r = s[i0] + (s[i1] - s[i0]) * frac;
    } else {
      l = s[2 * i0] + (s[2 * i1] - s[2 * i0]) * frac;
      r = s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * frac;
    }
    v.gainLeft += dl;
    v.gainRight += dr;
    out[2 * i] += l * v.gainLeft;
    out[2 * i + 1] += r * v.gainRight;
    if (!move(v, dt)) break;
  }
  // Setting the exact target removes the rounding error of the repeated additions.
  v.gainLeft = v.targetLeft;
  v.gainRight = v.targetRight;
}

void Mixer::mix(float* out, int frames) {
  if (frames <= 0) return;
  takeUpdate();
  std::fill(out, out + 2 * size_t(frames), 0.0f);
  for (auto& v : voices_)
    if (!v.finished) render(v, out, frames);
  for (size_t i = 0; i < 2 * size_t(frames); ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  reportFinished();
}

void Mixer::advance(int frames) {
  if (frames <= 0) return;
  takeUpdate();
  for (auto& v : voices_)
    if (!v.finished) move(v, step(v) * frames);
  reportFinished();
}

}  // namespace mp
