/*
 * Makes AudioSource and AudioListener known to the type registry by name, with their fields and
 * operations, and gives Assets a loader for AudioClip. The loader picks a reader by the path's
 * ending alone; the content isn't looked at here.
 */
#include "engine/audio/audio_types.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/audio/vorbis_stream.h"
#include "engine/audio/wav_reader.h"
#include "engine/core/assets.h"
#include "engine/core/registry.h"

namespace mp {

namespace {
bool endsWith(const std::string& s, std::string_view suffix) {
  // The size is compared first, since the unsigned subtraction would wrap for a string shorter
  // than the suffix.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

std::shared_ptr<AudioClip> loadAudioClip(const std::string& path) {
  // Only these spellings match: "a.wav" and "a.WAV" go to the reader, while "a.Wav" falls through
  // to the throw.
  if (endsWith(path, ".wav") || endsWith(path, ".WAV")) return std::make_shared<AudioClip>(loadWavFile(path));
  if (endsWith(path, ".ogg") || endsWith(path, ".OGG")) return std::make_shared<AudioClip>(loadVorbisFile(path));
  if (endsWith(path, ".json")) return std::make_shared<AudioClip>(loadSynthFile(path));
  throw AudioClipError(path + ": not a sound (a .wav or .ogg file, or a .json synth description)");
}

void registerAudioTypes() {
  auto& r = TypeRegistry::global();
  r.add<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("priority", &AudioSource::priority)
      .op("play", &AudioSource::play)
      .op("stop", &AudioSource::stop);
  // The operation ignores which listener it's called on, as the volume is shared by the whole
  // process.
  r.add<AudioListener>("AudioListener")
      .op("setVolume", ArgKind::Float, [](AudioListener&, const Arg& a) { AudioListener::setVolume(std::get<float>(a)); });
  Assets::registerLoader<AudioClip>([](const std::string& p) { return loadAudioClip(p); });
}

}  // namespace mp
