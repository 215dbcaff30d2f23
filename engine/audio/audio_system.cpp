/*
 * Plays the scene's sounds through a fixed pool of OpenAL sources. At each frame end update()
 * gathers the playing sources, ranks them, gives the top ones a voice and moves the rest on by
 * arithmetic alone; then the loopback device is rendered or the playback device's streams are
 * topped up, and collectFinished() frees voices whose sound has ended. A source and its voice are
 * tied by play id, so a voice whose id is no longer wanted is released. silentTime_ holds the
 * place of a sound without a voice, and startVoice() begins from there. OpenAL calls need the
 * device's context current, so the entry points set it before the helpers run.
 */
#include "engine/audio/audio_system.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/audio/al_device.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/audio/vorbis_stream.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace mp {

namespace {
// Four blocks of 4096 frames make 16384 frames, about 370 ms at 44.1 kHz and pitch 1. Pitch 2 uses
// them up in half that time, so a voice survives a shorter gap between refills.
constexpr int kStreamBuffers = 4;
constexpr size_t kStreamBlockFrames = 4096;  ///< per queued buffer: ~90 ms at 44.1 kHz
constexpr float kSpeedOfSound = 343.3f;      ///< m/s, air at 20 C

// The finite test comes first because std::clamp would let a NaN through; NaN and infinity give
// `fallback`, not the nearer bound.
float held(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

/// The engine's +Z-forward frame to OpenAL's -Z-forward one (a mirror in Z).
void alVec(ALuint source, ALenum what, Vec3 v) { alSource3f(source, what, v.x, v.y, -v.z); }

// Any blend above 0 counts as 3D; a blend that is not finite counts as 2D.
bool isTwoD(const AudioSource& s) { return !(held(s.spatialBlend, 0, 1, 0) > 0); }

/// Roll-off of a 3D source at distance d (the law OpenAL applies to full-3D voices).
float rolloff(const AudioSource& s, float d) {
  // The floor of 1e-4 keeps the division defined when both minDistance and d are 0, and maxD is
  // raised to minD because std::clamp needs its bounds in order. With minDistance 1 and
  // maxDistance 500, d = 0.5 gives 1, d = 4 gives 0.25 and d = 1000 gives 0.002.
  float minD = std::max(held(s.minDistance, 0, 1e9f, 1), 1e-4f);
  float maxD = std::max(held(s.maxDistance, 0, 1e9f, 500), minD);
  return minD / std::clamp(d, minD, maxD);
}
}  // namespace

// OpenAL buffers made from one in-memory clip, each on first need: mono for 3D voices, since
// OpenAL positions only mono sound, and stereo for 2D ones. 0 means not uploaded yet. The weak
// pointer lets the clip die and shows when its address has passed to another clip.
struct AudioSystem::ClipBuffers {
  std::weak_ptr<AudioClip> clip;
  ALuint mono = 0, stereo = 0;
};

// One OpenAL source of the pool. While in use it shares ownership of its clip, which keeps the
// clip's cached buffers from being deleted under it. `buffers` are generated the first time the
// voice streams and kept for later streams.
struct AudioSystem::Voice {
  ALuint source = 0;
  uint64_t playId = 0;  ///< 0: free
  std::shared_ptr<AudioClip> clip;
  bool twoD = false;
  bool loop = false;
  bool pausedByFocus = false;
  std::unique_ptr<VorbisStream> stream;
  std::array<ALuint, kStreamBuffers> buffers{};
  bool streamEnded = false;
};

AudioSystem::AudioSystem(AudioSystemConfig config) : config_(config) {
  // At least one voice is asked for, and bufferFrames must stay positive because the render loops
  // advance by it.
  config_.bufferFrames = std::max(config_.bufferFrames, 64);
  config_.voices = std::clamp(config_.voices, 1, 255);
  device_ = AlDevice::open(config_.useDevice, config_.sampleRate, config_.bufferFrames, config_.voices);
  // Nobody hears it (unheard, or no device at all): sounds render when first mixed.
  setSynthRenderedOnLoad(config_.heard && device_);
  if (!device_) return;  // every sound goes on silently in time
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alSpeedOfSound(kSpeedOfSound);
  alDopplerFactor(1);
  voices_.resize(size_t(config_.voices));
  for (size_t i = 0; i < voices_.size(); ++i) {
    // Clears any earlier error, so that the check below sees only the result of alGenSources.
    alGetError();
    alGenSources(1, &voices_[i].source);
    if (alGetError() != AL_NO_ERROR) {  // the device gave fewer: that is the pool
      voices_.resize(i);
      break;
    }
  }
}

// Order matters: OpenAL refuses to delete a buffer still attached to a source, so voices are
// released and their sources deleted before the clip buffers go. The device comes last because the
// calls before it need its context.
AudioSystem::~AudioSystem() {
  if (!device_) return;
  device_->makeCurrent();
  for (auto& v : voices_) {
    releaseVoice(v);
    if (v.buffers[0]) alDeleteBuffers(kStreamBuffers, v.buffers.data());
    alDeleteSources(1, &v.source);
  }
  voices_.clear();
  for (auto& [clip, b] : clips_) {
    if (b.mono) alDeleteBuffers(1, &b.mono);
    if (b.stereo) alDeleteBuffers(1, &b.stereo);
  }
  device_.reset();
}

bool AudioSystem::hasDevice() const { return device_ && device_->isPlayback(); }
int AudioSystem::sampleRate() const { return device_ ? device_->sampleRate() : config_.sampleRate; }

int AudioSystem::voicesInUse() const {
  return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.playId != 0; }));
}

// Without a device this is false, which sends update() down its silent path. captureTo() turns
// mixing on only while a target is set, whereas mixRequested_ stays set once render() has asked.
bool AudioSystem::mixing() const {
  return device_ && (device_->isPlayback() || config_.heard || capture_ || mixRequested_);
}

void AudioSystem::render(float* out, int frames) {
  if (!device_ || device_->isPlayback()) {
    std::fill(out, out + 2 * std::max(frames, 0), 0.0f);
    return;
  }
  device_->makeCurrent();
  if (!mixing()) {
    // Must be set before update(), which hands out voices only when mixing() is true. A step of 0
    // starts the sounds without moving them on.
    mixRequested_ = true;
    update(0);  // the sounds take their voices, where they are in time
  }
  // Rendered in pieces of at most bufferFrames with a refill after each, so a long request does
  // not play past what the streams have queued. 2500 frames at the default 1024 go as 1024, 1024
  // and 452.
  for (int done = 0; done < frames;) {
    int n = std::min(frames - done, config_.bufferFrames);
    device_->render(out + 2 * done, n);
    done += n;
    refillStreams();
  }
  collectFinished();
}

void AudioSystem::frameEnd(Engine& e) {
  if (device_ && (mixing() || voicesInUse() > 0)) device_->makeCurrent();  // unheard and voiceless: no OpenAL call
  double dt = e.clock().unscaledDeltaTime;
  update(dt);
  // Returning here also leaves pendingFrames_ alone, so time spent without focus is not rendered
  // in a burst afterwards.
  if (!focused_) return;  // paused: the sound does not move on
  if (!mixing()) {
    // Unheard: update() moved every sound on alone; the voices are all free.
  } else if (!device_->isPlayback()) {
    // Loopback: the sound moves on by the frame's real time.
    pendingFrames_ += dt * device_->sampleRate();
    // Only whole frames can be rendered; the fraction is carried over so the sound does not drift
    // from the clock. At 48000 Hz a step of 0.0167 s owes 801.6 frames: 801 are rendered now and
    // 0.6 is added to the next frame's share.
    int frames = int(pendingFrames_);
    pendingFrames_ -= frames;
    scratch_.resize(2 * size_t(config_.bufferFrames));
    for (int done = 0; done < frames;) {
      int n = std::min(frames - done, config_.bufferFrames);
      device_->render(scratch_.data(), n);
      if (capture_) capture_->insert(capture_->end(), scratch_.begin(), scratch_.begin() + 2 * n);
      done += n;
      refillStreams();
    }
  } else {
    refillStreams();
  }
  collectFinished();
  if (++frames_ % 120 == 0) dropUnusedClips();
}

// Binary search, so byId_ must be sorted by id. The pointer returned is good only until update()
// or collectFinished() rebuilds the list.
AudioSystem::Playing* AudioSystem::playingWithId(uint64_t id) {
  auto it = std::lower_bound(byId_.begin(), byId_.end(), id, [](const Playing& p, uint64_t v) { return p.id < v; });
  return it != byId_.end() && it->id == id ? &*it : nullptr;
}

void AudioSystem::update(double dt) {
  wanted_.clear();
  for (AudioSource* s : detail::liveAudioSources()) {
    if (!s->playing_ || s->destroying()) continue;
    if (s->clip.get() != s->playedClip_) {  // the clip was swapped under a playing source
      // Left out of wanted_, the source has no entry in byId_, so the voice pass below releases
      // its voice.
      s->playing_ = false;
      continue;
    }
    wanted_.push_back(s);
  }

  const bool mixed = mixing();
  const AudioListener* listener = AudioListener::current();
  Vec3 ears = listener ? listener->object().position() : Vec3(0);
  if (mixed) {
    Vec3 velocity(0);
    // Zero on the listener's first frame and when no time passes, since there is no movement to
    // measure. Moving 0.5 m in 1/60 s gives 30 m/s, which raises the pitch of a still source
    // straight ahead by about 9%.
    if (listener && hasListenerLast_ && dt > 0) velocity = (ears - listenerLast_) / float(dt);
    alListener3f(AL_POSITION, ears.x, ears.y, -ears.z);
    alListener3f(AL_VELOCITY, velocity.x, velocity.y, -velocity.z);
    Vec3 at = listener ? listener->object().forward() : kForward, up = listener ? listener->object().up() : kUp;
    const ALfloat orientation[6] = {at.x, at.y, -at.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, AudioListener::volume());
  }
  // Kept up to date even when nothing is mixed, so the first mixed frame measures from the frame
  // before it.
  hasListenerLast_ = listener != nullptr;
  listenerLast_ = ears;

  bool anyVoice = false;
  for (const auto& v : voices_) anyVoice |= v.playId != 0;
  if (!mixed && !anyVoice) {
    // Unheard and nothing holds a voice: every sound just moves on in time.
    if (focused_)
      for (AudioSource* s : wanted_) {
        warnOfHighPitch(*s);
        moveOnSilently(*s, dt);
      }
    return;
  }

  // Voices whose sound ended or was stopped, or whose 2D/3D kind changed.
  byId_.clear();
  for (AudioSource* s : wanted_) byId_.push_back({s->playId_, s, 0, nullptr});
  std::sort(byId_.begin(), byId_.end(), [](const Playing& a, const Playing& b) { return a.id < b.id; });
  for (auto& v : voices_) {
    if (!v.playId) continue;
    Playing* p = playingWithId(v.playId);
    if (!p) {
      releaseVoice(v);
    } else if (isTwoD(*p->source) != v.twoD) {
      // 2D voices hold stereo buffers and 3D voices mono ones, so the kind cannot change on a
      // running voice; the source competes for a new voice below.
      ALfloat at = 0;
      alGetSourcef(v.source, AL_SEC_OFFSET, &at);
      p->source->silentTime_ = at;
      releaseVoice(v);
    }
  }
  if (!focused_) return;  // paused: nothing moves on, nothing new starts

  // The most important sounds get the voices: priority, then loudness here.
  // Unheard, nothing gets one.
  const size_t keep = mixed ? std::min(wanted_.size(), voices_.size()) : 0;
  ranked_.clear();
  if (keep > 0) {
    // With equal priority, a 2D source at volume 0.5 beats a 3D one at volume 0.8 heard from 10 m
    // with minDistance 1, which comes to 0.08.
    auto loudness = [&](const AudioSource* s) {
      float g = held(s->volume, 0, 1, 0);
      if (!isTwoD(*s) && listener) g *= rolloff(*s, glm::length(s->object().position() - ears));
      return g;
    };
    for (AudioSource* s : wanted_) ranked_.emplace_back(s, loudness(s));
    // A stable sort keeps equal sounds in the order they were enabled, so they do not trade voices
    // from frame to frame.
    std::stable_sort(ranked_.begin(), ranked_.end(), [](const auto& a, const auto& b) {
      int pa = std::clamp(a.first->priority, AudioSource::kHighestPriority, AudioSource::kLowestPriority);
      int pb = std::clamp(b.first->priority, AudioSource::kHighestPriority, AudioSource::kLowestPriority);
      return pa != pb ? pa < pb : a.second > b.second;
    });
  } else {
    for (AudioSource* s : wanted_) ranked_.emplace_back(s, 0.0f);
  }
  // The lookup cannot fail: ranked_ and byId_ are both filled from wanted_ in this call.
  for (size_t i = 0; i < ranked_.size(); ++i) playingWithId(ranked_[i].first->playId_)->rank = i;
  // Outranked voices are all released before any new one starts, so the loop after this finds
  // enough free voices for the newcomers.
  for (auto& v : voices_) {
    if (!v.playId) continue;
    Playing* p = playingWithId(v.playId);
    if (p->rank < keep) {
      p->voice = &v;
    } else {  // outranked: goes on silently from here
      ALfloat at = 0;
      alGetSourcef(v.source, AL_SEC_OFFSET, &at);
      p->source->silentTime_ = at;
      releaseVoice(v);
    }
  }

  // Only ever moves forward, because voices can be taken but not freed during this loop. If
  // startVoice() fails, its voice keeps playId 0 and the next source tries the same one.
  size_t nextFree = 0;
  for (size_t i = 0; i < ranked_.size(); ++i) {
    AudioSource& s = *ranked_[i].first;
    warnOfHighPitch(s);
    Voice* v = nullptr;
    if (i < keep) {
      if (Voice* had = playingWithId(s.playId_)->voice) {
        v = had;
      } else {
        while (nextFree < voices_.size() && voices_[nextFree].playId) ++nextFree;
        if (nextFree < voices_.size() && startVoice(voices_[nextFree], s)) v = &voices_[nextFree];
      }
    }
    if (v) setParameters(*v, s, dt);
    else moveOnSilently(s, dt);
  }
}

void AudioSystem::warnOfHighPitch(AudioSource& s) {
  if (std::isfinite(s.pitch) && s.pitch > AudioSource::kMaxPitch && !s.warnedPitch_) {
    s.warnedPitch_ = true;
    Log::warnf("AudioSource on \"{}\": pitch {} held to {}", s.object().path(), s.pitch, AudioSource::kMaxPitch);
  }
}

// A 10 s loop at 9.95 s and pitch 2 reaches 10.05 after a 0.05 s step and wraps to 0.05. A clip of
// no length ends even when looping, which also avoids fmod by zero.
void AudioSystem::moveOnSilently(AudioSource& s, double dt) {
  // Without a voice: the play position moves on in time alone.
  s.silentTime_ += dt * held(s.pitch, 0, AudioSource::kMaxPitch, 1);
  double length = s.clip->duration();
  if (s.silentTime_ >= length) {
    if (s.loop && length > 0) s.silentTime_ = std::fmod(s.silentTime_, length);
    else s.playing_ = false;
  }
  s.lastPosition_ = s.object().position();
  s.hasLastPosition_ = true;
}

// Starts `s` on a free voice at the place held in silentTime_. Returns false only when a streamed
// file cannot be opened, and the voice then stays free.
bool AudioSystem::startVoice(Voice& v, AudioSource& s) {
  v.twoD = isTwoD(s);
  v.loop = s.loop;
  v.clip = s.clip.ptr;
  const AudioClip& clip = *v.clip;
  double offset = clip.duration() > 0 ? std::fmod(s.silentTime_, clip.duration()) : 0;
  // Taking the buffer off returns the source to an undetermined type, so one that last streamed
  // from a queue can take a single buffer, and the reverse.
  alSourcei(v.source, AL_BUFFER, 0);
  if (clip.isStreamed()) {
    try {
      v.stream = VorbisStream::open(clip.streamPath());
    } catch (const AudioClipError& e) {
      Log::warnf("AudioSource on \"{}\": {}", s.object().path(), e.what());
      v.clip.reset();
      // Ends the sound, so the file is not tried and warned about again each frame.
      s.playing_ = false;
      return false;
    }
    // Seeking is in frames of the stream's own rate: 2.5 s at 44100 Hz is frame 110250.
    if (offset > 0) v.stream->seek(size_t(offset * v.stream->sampleRate()));
    if (!v.buffers[0]) alGenBuffers(kStreamBuffers, v.buffers.data());
    // Set before refillStreams(), which passes over voices whose playId is 0.
    v.playId = s.playId_;
    v.streamEnded = false;
    // With AL_LOOPING on, OpenAL would repeat the queue and report no buffer as processed, so
    // nothing could be refilled. Looping is left to the stream's read().
    alSourcei(v.source, AL_LOOPING, AL_FALSE);
    refillStreams();
  } else {
    alSourcei(v.source, AL_BUFFER, ALint(buffersOf(v.clip, v.twoD)));
    if (offset > 0) alSourcef(v.source, AL_SEC_OFFSET, float(offset));
    v.playId = s.playId_;
  }
  // Sends a 2D clip's two channels straight to the left and right outputs, without placing them as
  // virtual speakers.
  alSourcei(v.source, AL_DIRECT_CHANNELS_SOFT, v.twoD ? AL_TRUE : AL_FALSE);
  s.hasLastPosition_ = false;  // no velocity from before it sounded
  // With a step of 0 the velocity is zero. update() calls this again straight after, but the
  // position has not changed, so a new voice starts without doppler.
  setParameters(v, s, 0);
  alSourcePlay(v.source);
  return true;
}

// Runs every frame for each sounding source, so changes to its volume, pitch, loop flag or
// distances take effect without a restart.
void AudioSystem::setParameters(Voice& v, AudioSource& s, double dt) {
  ALuint src = v.source;
  float gain = held(s.volume, 0, 1, 0);
  float pitch = held(s.pitch, 0, AudioSource::kMaxPitch, 1);
  alSourcef(src, AL_PITCH, std::max(pitch, 1e-4f));  // OpenAL refuses 0; this is as good as still
  // refillStreams() reads this flag for streamed voices; in-memory ones are looped by OpenAL
  // through the next line.
  v.loop = s.loop;
  if (!v.stream) alSourcei(src, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);

  Vec3 at = s.object().position();
  Vec3 velocity(0);
  if (s.hasLastPosition_ && dt > 0) velocity = (at - s.lastPosition_) / float(dt);
  s.lastPosition_ = at;
  s.hasLastPosition_ = true;

  const AudioListener* listener = AudioListener::current();
  float blend = held(s.spatialBlend, 0, 1, 0);
  if (v.twoD || !listener) {
    // At the listener: no roll-off, no direction, no doppler.
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(src, AL_POSITION, 0, 0, 0);
    alSource3f(src, AL_VELOCITY, 0, 0, 0);
    alSourcef(src, AL_ROLLOFF_FACTOR, 0);
  } else {
    alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
    alVec(src, AL_POSITION, at);
    alVec(src, AL_VELOCITY, velocity);
    float minD = std::max(held(s.minDistance, 0, 1e9f, 1), 1e-4f);
    // The limits match those in rolloff(), so what OpenAL plays agrees with the loudness used for
    // ranking.
    alSourcef(src, AL_REFERENCE_DISTANCE, minD);
    alSourcef(src, AL_MAX_DISTANCE, std::max(held(s.maxDistance, 0, 1e9f, 500), minD));
    if (blend >= 1) {
      alSourcef(src, AL_ROLLOFF_FACTOR, 1);
    } else {  // part 3D: a blend of full level and the roll-off, worked out here
      // OpenAL's own roll-off is switched off so that distance is not counted twice; the position
      // still pans the sound. Blend 0.5 at 4 m with minDistance 1 gives 0.5 + 0.5 * 0.25 = 0.625
      // of the volume.
      alSourcef(src, AL_ROLLOFF_FACTOR, 0);
      gain *= (1 - blend) + blend * rolloff(s, glm::length(at - listener->object().position()));
    }
  }
  alSourcef(src, AL_GAIN, gain);
}

// Returns the clip's buffer in the wanted layout, uploading it on first use. Only in-memory clips
// come here, since a streamed clip has no samples.
unsigned AudioSystem::buffersOf(const std::shared_ptr<AudioClip>& clip, bool stereo) {
  ClipBuffers& b = clips_[clip.get()];
  if (b.clip.lock() != clip) {  // new, or a dead clip's address reused
    // No voice can still be using these: a voice shares ownership of its clip, so an expired clip
    // has none.
    if (b.mono) alDeleteBuffers(1, &b.mono);
    if (b.stereo) alDeleteBuffers(1, &b.stereo);
    b = ClipBuffers{clip, 0, 0};
  }
  ALuint& buffer = stereo ? b.stereo : b.mono;
  if (buffer) return buffer;
  // A rendered clip whose samples have not been asked for yet is made here, during the frame.
  const std::vector<float>& in = clip->samples();
  std::vector<float> data;
  size_t frames = clip->frames();
  if (stereo && clip->channels() == 1) {
    data.resize(2 * frames);
    for (size_t i = 0; i < frames; ++i) data[2 * i] = data[2 * i + 1] = in[i];
  } else if (!stereo && clip->channels() == 2) {
    data.resize(frames);
    // Averages left and right, so the sum stays within -1..1: 0.2 and 0.6 become 0.4.
    for (size_t i = 0; i < frames; ++i) data[i] = 0.5f * (in[2 * i] + in[2 * i + 1]);
  }
  // `data` is filled only when the layout had to change. OpenAL copies the samples, so the
  // temporary may go afterwards.
  const std::vector<float>& use = data.empty() ? in : data;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, use.data(),
               ALsizei(use.size() * sizeof(float)), clip->sampleRate());
  return buffer;
}

// Takes played-out buffers off each streaming voice's queue, decodes the next blocks into them and
// queues them again. Called after each rendered piece, each playback frame and each stream start.
void AudioSystem::refillStreams() {
  std::vector<float>& block = block_;
  std::vector<float>& shaped = shaped_;
  for (auto& v : voices_) {
    if (!v.stream || !v.playId) continue;
    ALint processed = 0, queued = 0;
    alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
    std::array<ALuint, kStreamBuffers> free{};
    size_t freeCount = 0;
    if (queued == 0) {
      free = v.buffers;  // a fresh voice
      freeCount = free.size();
    } else if (processed > 0) {
      // Only processed buffers may be unqueued. OpenAL writes their ids into `free`, so the count
      // must not exceed its size.
      freeCount = std::min(size_t(processed), free.size());
      alSourceUnqueueBuffers(v.source, ALsizei(freeCount), free.data());
    }
    int channels = v.stream->channels();
    for (size_t k = 0; k < freeCount; ++k) {
      ALuint b = free[k];
      // After the end nothing more is queued; buffers already taken off lie idle in v.buffers
      // until the voice streams again.
      if (v.streamEnded) break;
      block.resize(kStreamBlockFrames * size_t(channels));
      size_t got = v.stream->read(block.data(), kStreamBlockFrames, v.loop);
      // A short block marks the end but is still queued below, so the clip's tail is heard.
      if (got < kStreamBlockFrames) v.streamEnded = true;
      if (got == 0) break;
      const float* data = block.data();
      size_t count = got * size_t(channels);
      if (v.twoD && channels == 1) {
        shaped.resize(2 * got);
        for (size_t i = 0; i < got; ++i) shaped[2 * i] = shaped[2 * i + 1] = block[i];
        data = shaped.data(), count = 2 * got;
      } else if (!v.twoD && channels == 2) {
        shaped.resize(got);
        for (size_t i = 0; i < got; ++i) shaped[i] = 0.5f * (block[2 * i] + block[2 * i + 1]);
        data = shaped.data(), count = got;
      }
      alBufferData(b, v.twoD ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, data, ALsizei(count * sizeof(float)),
                   v.stream->sampleRate());
      alSourceQueueBuffers(v.source, 1, &b);
    }
    ALint state = 0;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    // Counted again after queuing. The processed buffers were taken off above, so a restart plays
    // only fresh blocks and repeats nothing.
    alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
    // Ran dry before the refill (a long frame): go on rather than end.
    if (state == AL_STOPPED && queued > 0 && !v.pausedByFocus) alSourcePlay(v.source);
  }
}

void AudioSystem::collectFinished() {
  bool any = false;
  for (auto& v : voices_) any |= v.playId != 0;
  if (!any) return;
  // Rebuilt from the live sources because render() can reach this without an update(), when the
  // old list may name sources that have since stopped or gone.
  byId_.clear();
  for (AudioSource* s : detail::liveAudioSources())
    if (s->playing_) byId_.push_back({s->playId_, s, 0, nullptr});
  std::sort(byId_.begin(), byId_.end(), [](const Playing& a, const Playing& b) { return a.id < b.id; });
  for (auto& v : voices_) {
    if (!v.playId) continue;
    ALint state = 0;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    // Looping in-memory voices do not reach this state by themselves, and voices paused by lost
    // focus are AL_PAUSED, so both are kept.
    if (state != AL_STOPPED) continue;
    if (v.stream) {
      ALint queued = 0;
      alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
      ALint processed = 0;
      alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
      // A stream that stopped before its end merely ran dry; refillStreams() restarts it once it
      // has new blocks.
      if (!v.streamEnded || processed < queued) continue;
    }
    if (Playing* p = playingWithId(v.playId)) p->source->playing_ = false;
    releaseVoice(v);
  }
}

// Frees the voice but leaves the source's playing_ alone; callers decide whether the sound is
// over. The source must be stopped before its buffer or queue can be detached, and the clip is let
// go only after that.
void AudioSystem::releaseVoice(Voice& v) {
  if (!v.playId) return;
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);
  v.stream.reset();
  v.clip.reset();
  v.playId = 0;
  v.streamEnded = false;
  v.pausedByFocus = false;
}

void AudioSystem::dropUnusedClips() {
  for (auto it = clips_.begin(); it != clips_.end();) {
    if (!it->second.clip.expired()) {
      ++it;
      continue;
    }
    // frameEnd() skips making the context current when unheard and voiceless, yet buffers from
    // earlier mixing may still need deleting.
    device_->makeCurrent();
    if (it->second.mono) alDeleteBuffers(1, &it->second.mono);
    if (it->second.stereo) alDeleteBuffers(1, &it->second.stereo);
    it = clips_.erase(it);
  }
}

void AudioSystem::focusChanged(Engine&, bool focused) {
  if (focused == focused_) return;
  // Set before the device check, so sounds also halt in update() when there is no device.
  focused_ = focused;
  if (!device_) return;
  device_->makeCurrent();
  for (auto& v : voices_) {
    if (!v.playId) continue;
    ALint state = 0;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (!focused && state == AL_PLAYING) {
      alSourcePause(v.source);
      // Marks just the voices that were sounding, so regained focus resumes those and no others.
      v.pausedByFocus = true;
    } else if (focused && v.pausedByFocus) {
      v.pausedByFocus = false;
      alSourcePlay(v.source);
    }
  }
}

// Silences the pool but keeps the device and uploaded clips, which the destructor frees.
void AudioSystem::shutdown(Engine&) {
  if (!device_) return;
  device_->makeCurrent();
  for (auto& v : voices_) releaseVoice(v);
}

}  // namespace mp
