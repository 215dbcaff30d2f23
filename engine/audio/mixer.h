#pragma once
// The mixer: plays voices (a clip, a position, gains, a pitch) into an
// interleaved stereo float buffer. The main thread hands it the whole set of
// voices once per frame (submit); the audio thread renders (mix), or, without
// a device, the main thread advances the voices by frame time (advance).
//
// Threading: submit and takeFinished lock a mutex briefly; mix and advance only
// ever try_lock it, so the audio thread never waits on the main thread: if the
// lock is busy it keeps the previous set of voices for one more buffer.
// Voice sets swap between the threads, so clips are released on the main thread.
// Known limit: the audio thread allocates only if more voices play than
// kReservedVoices.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace mp {

/// One playing sound as the main thread wants it to sound now.
struct VoiceState {
  uint64_t playId = 0;  ///< unique per play(): a new id starts the clip from the start
  std::shared_ptr<const AudioClip> clip;
  float gainLeft = 1;   ///< linear, volume x master x roll-off x pan
  float gainRight = 1;
  float pitch = 1;      ///< playback rate; 2 plays twice as fast, 0 holds still
  bool loop = false;
};

class Mixer {
 public:
  /// Voices for which the audio thread never allocates.
  static constexpr size_t kReservedVoices = 256;

  /// `sampleRate`: output frames per second.
  explicit Mixer(int sampleRate);
  int sampleRate() const { return sampleRate_; }

  // Main thread.
  /// Replaces the set of voices (sorted by playId or not); voices whose playId
  /// is absent stop. `states` comes back holding an older set to reuse.
  void submit(std::vector<VoiceState>& states);
  /// Appends the playIds of voices that reached their clip's end since the last call.
  void takeFinished(std::vector<uint64_t>& out);

  // Audio thread (or a test, or the silent backend).
  /// Renders `frames` stereo frames into out[0 .. 2*frames).
  void mix(float* out, int frames);
  /// Moves every voice on by `frames` output frames without producing samples.
  void advance(int frames);

 private:
  struct Voice {
    uint64_t playId = 0;
    const AudioClip* clip = nullptr;  ///< owned by current_ for as long as the voice lives
    double position = 0;              ///< clip frames from its start
    float gainLeft = 0, gainRight = 0;
    float targetLeft = 0, targetRight = 0;
    float pitch = 1;
    bool loop = false;
    bool finished = false;
  };
  void takeUpdate();
  /// Hands voices that ended to the main thread, if the lock is free now.
  void reportFinished();
  void publishFinished(std::unique_lock<std::mutex>& lock);
  void syncVoices();
  /// Clip frames per output frame.
  double step(const Voice& v) const;
  /// Moves the voice by n output frames; true while it still plays.
  bool move(Voice& v, double clipFrames);
  void render(Voice& v, float* out, int frames);

  const int sampleRate_;
  std::mutex mutex_;
  // Shared, under mutex_.
  std::vector<VoiceState> pending_;
  bool hasPending_ = false;
  std::vector<uint64_t> finishedShared_;
  // Audio thread only.
  std::vector<VoiceState> current_;
  std::vector<Voice> voices_, scratch_;
  std::vector<uint64_t> finishedLocal_;
};

}  // namespace mp
