/*
 * Checks Ogg Vorbis files through libsndfile and decodes them block by block into float frames.
 * open() tests the header before it returns, so a stream that reaches a caller has its channels,
 * rate and length set and within the clip limits. loadVorbisFile opens one just for those values
 * and closes it on return.
 */
#include "engine/audio/vorbis_stream.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/input_file.h"

namespace mp {

namespace {
SNDFILE* sf(void* p) { return static_cast<SNDFILE*>(p); }
}  // namespace

std::unique_ptr<VorbisStream> VorbisStream::open(const std::string& path) {
  try {
    requireInputFile(path);
  } catch (const InputFileError& e) {
    throw AudioClipError(path + ": " + e.what());
  }
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  // With no handle to ask, sf_strerror(nullptr) reports why the last open failed.
  if (!f) throw AudioClipError(path + ": not an Ogg Vorbis file (" + sf_strerror(nullptr) + ")");
  std::unique_ptr<VorbisStream> s(new VorbisStream);
  // Handed over before the checks below, so a throw closes the file through the destructor.
  s->file_ = f;
  if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG || (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_VORBIS)
    throw AudioClipError(path + ": an .ogg sound must hold Vorbis audio");
  if (info.channels != 1 && info.channels != 2)
    throw AudioClipError(path + ": " + std::to_string(info.channels) + " channels; only mono and stereo are supported");
  if (info.samplerate < AudioClip::kMinSampleRate || info.samplerate > AudioClip::kMaxSampleRate)
    throw AudioClipError(path + ": sample rate " + std::to_string(info.samplerate) + " Hz is outside " +
                         std::to_string(AudioClip::kMinSampleRate) + ".." + std::to_string(AudioClip::kMaxSampleRate));
  if (info.frames <= 0) throw AudioClipError(path + ": holds no samples");
  if (double(info.frames) / info.samplerate > AudioClip::kMaxSeconds)
    throw AudioClipError(path + ": longer than " + std::to_string(int(AudioClip::kMaxSeconds)) + " s");
  s->channels_ = info.channels;
  s->rate_ = info.samplerate;
  s->frames_ = size_t(info.frames);
  return s;
}

VorbisStream::~VorbisStream() {
  if (file_) sf_close(sf(file_));
}

size_t VorbisStream::read(float* out, size_t frames, bool loop) {
  size_t done = 0;
  int restarts = 0;
  while (done < frames) {
    sf_count_t got = sf_readf_float(sf(file_), out + done * size_t(channels_), sf_count_t(frames - done));
    if (got > 0) {
      done += size_t(got);
      position_ += size_t(got);
      // Data resets the count, so a short loop can wrap several times in one call: a 100-frame
      // clip asked for 250 gives 100, 100 and 50.
      restarts = 0;
      continue;
    }
    // At the end (or a decoding fault): a loop goes on from the start, once per
    // empty read, so a file that yields nothing cannot spin here.
    if (!loop || restarts++ > 0) break;
    seek(0);
  }
  return done;
}

void VorbisStream::seek(size_t frame) {
  // frames_ itself is allowed and means the end, where the next read yields nothing or, when
  // looping, restarts.
  frame = std::min(frame, frames_);
  sf_seek(sf(file_), sf_count_t(frame), SEEK_SET);
  position_ = frame;
}

AudioClip loadVorbisFile(const std::string& path) {
  auto s = VorbisStream::open(path);
  return AudioClip::streamed(path, path, s->channels(), s->sampleRate(), s->frames());
}

}  // namespace mp
