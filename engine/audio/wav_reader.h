#pragma once
// Reads RIFF/WAVE files into clips: PCM 8 (unsigned), 16, 24 and 32-bit
// integers, 32 and 64-bit floats (also inside WAVE_FORMAT_EXTENSIBLE), mono or
// stereo. Chunks other than "fmt " and "data" are skipped; the RIFF size field
// is not trusted (many writers get it wrong), chunk sizes are.
//
// Errors are AudioClipError with "NAME: what is wrong", e.g.
//   "sounds/horn.wav: truncated: data chunk declares 88200 bytes, 1200 present".

#include <cstdint>
#include <span>
#include <string>

#include "engine/audio/audio_clip.h"

namespace mp {

/// Parses the bytes of a WAV file; `name` labels the clip and the errors.
[[nodiscard]] AudioClip parseWav(std::span<const uint8_t> bytes, const std::string& name);
/// Reads and parses a WAV file; an unreadable file is an AudioClipError too.
[[nodiscard]] AudioClip loadWavFile(const std::string& path);

}  // namespace mp
