#pragma once
// The audio service, on OpenAL Soft. At the end of every frame it reads every
// enabled AudioSource and the AudioListener and hands them to OpenAL: a pool
// of OpenAL sources (voices) plays the most important sounds; the rest go on
// silently in time. The listener carries the AudioListener object's pose and
// velocity, so passing sources shift in pitch (doppler).
//
// Sound:
// - 2D (spatialBlend 0): the clip as it is, full level in both ears.
// - 3D (spatialBlend 1): OpenAL's inverse-distance law clamped to
//   minDistance..maxDistance (gain = minDistance / d: -6 dB per doubling),
//   panned by OpenAL's stereo panning, with doppler.
// - In between: the 3D voice with gain (1 - b) + b * roll-off.
// - The master volume is the listener's gain. Pitch 0..AudioSource::kMaxPitch.
// - Clips in memory are uploaded once per clip; streamed clips (Vorbis) are
//   decoded into a few queued buffers per voice, refilled every frame.
//
// Audio follows real time, not the time scale: a paused game still sounds.
// A lost focus pauses every sound and a regained one resumes them.
// Without a playback device (headless, tests, no sound card) the loopback
// device is rendered by the frame's real time, so isPlaying() ends when the
// clip would, at any pitch. When nobody hears the loopback (`heard` false, as
// in headless runs) nothing is mixed: every sound goes on in time alone, as a
// sound without a voice does, until render() or captureTo() asks for the mix.
// A frame's update makes no heap allocation once the pool has warmed up.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"
#include "engine/core/system.h"

namespace mp {

class AlDevice;
class AudioSource;
class VorbisStream;

struct AudioSystemConfig {
  bool useDevice = true;    ///< false: the loopback device, never a speaker
  int sampleRate = 48000;   ///< Hz wished for the output (a device may pick another)
  int bufferFrames = 1024;  ///< frames per device update (~21 ms at 48 kHz); loopback: per render call
  int voices = 64;          ///< OpenAL sources in the pool
  bool heard = true;        ///< loopback: false when nothing needs the mixed output

  /// A run nobody hears (headless): sounds keep their timing (isPlaying, loops,
  /// pitch) without being mixed.
  static AudioSystemConfig silent() { return {.useDevice = false, .sampleRate = 8000, .heard = false}; }
};

class AudioSystem : public System {
 public:
  explicit AudioSystem(AudioSystemConfig config = {});
  ~AudioSystem() override;

  /// True when sound goes to a playback device; false for the loopback device.
  bool hasDevice() const;
  int sampleRate() const;
  /// Loopback only: renders the next `frames` stereo frames into
  /// out[0 .. 2*frames), moving every sound on by that time. For tests.
  /// An unheard system starts mixing from here on.
  void render(float* out, int frames);
  /// Loopback only: every frame's rendered stereo samples are appended to
  /// `*out` from now on (nullptr stops). For tests.
  void captureTo(std::vector<float>* out) { capture_ = out; }
  /// True while sounds are mixed: a playback device, a heard loopback, or a
  /// loopback asked for its output.
  bool mixing() const;
  /// Voices playing now.
  int voicesInUse() const;

  void frameEnd(Engine& e) override;
  void focusChanged(Engine& e, bool focused) override;
  void shutdown(Engine& e) override;

 private:
  struct Voice;
  struct ClipBuffers;
  /// A playing source of this frame, found by its play id.
  struct Playing {
    uint64_t id;
    AudioSource* source;
    size_t rank;   ///< place in the frame's ranking
    Voice* voice;  ///< the voice it has, if any
  };
  Playing* playingWithId(uint64_t id);
  void update(double realDt);
  void collectFinished();
  void refillStreams();
  void releaseVoice(Voice& v);
  bool startVoice(Voice& v, AudioSource& s);
  void setParameters(Voice& v, AudioSource& s, double realDt);
  /// A sound without a voice: its play position moves on by `realDt` at its pitch.
  void moveOnSilently(AudioSource& s, double realDt);
  void warnOfHighPitch(AudioSource& s);
  unsigned buffersOf(const std::shared_ptr<AudioClip>& clip, bool stereo);
  void dropUnusedClips();

  AudioSystemConfig config_;
  std::unique_ptr<AlDevice> device_;
  std::vector<Voice> voices_;
  std::unordered_map<const AudioClip*, ClipBuffers> clips_;
  std::vector<float> scratch_;
  // Reused every frame, so that a frame allocates nothing.
  std::vector<AudioSource*> wanted_;
  std::vector<Playing> byId_;  ///< sorted by id
  std::vector<std::pair<AudioSource*, float>> ranked_;
  std::vector<float> block_, shaped_;
  bool mixRequested_ = false;  ///< render() was called on an unheard loopback
  std::vector<float>* capture_ = nullptr;
  double pendingFrames_ = 0;  ///< loopback: output frames owed but not yet rendered
  bool focused_ = true;
  long frames_ = 0;
  Vec3 listenerLast_{0};
  bool hasListenerLast_ = false;
};

}  // namespace mp
