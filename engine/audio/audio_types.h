#pragma once
// Registration of the audio types: AudioSource and AudioListener with their
// fields and operations, and the AudioClip loader for content paths.

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

namespace mp {

/// Registers the audio components and the clip loader; safe to call twice.
void registerAudioTypes();

/// Loads a clip by file type: ".wav" files, ".ogg" Vorbis (streamed), or ".json" synth descriptions.
/// Throws AudioClipError naming the file and what is wrong.
[[nodiscard]] std::shared_ptr<AudioClip> loadAudioClip(const std::string& path);

}  // namespace mp
