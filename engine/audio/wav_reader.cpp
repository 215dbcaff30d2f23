/*
 * Decodes a WAV file held in memory into interleaved float samples. parseWav walks the chunks,
 * keeping the format and the first data chunk, and relates the two after the walk, so they may
 * come in either order. readFormat refuses every layout sampleAt has no case for, and sampleAt
 * relies on that, checking nothing itself.
 */
#include "engine/audio/wav_reader.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "engine/core/input_file.h"

namespace mp {

namespace detail {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kFmtMinSize = 16;
constexpr size_t kFmtExtensibleSize = 40;
/// Byte offset of the sub-format GUID (its first two bytes are the format code).
constexpr size_t kSubFormatOffset = 24;

// Assembled byte by byte, so the result depends on neither the pointer's alignment nor the
// machine's byte order.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct Format {
  uint16_t code = 0;
  int channels = 0;
  int sampleRate = 0;
  int blockAlign = 0;
  int bits = 0;
};

[[noreturn]] void fail(const std::string& name, const std::string& what) {
  throw AudioClipError(name + ": " + what);
}

Format readFormat(const uint8_t* p, size_t size, const std::string& name) {
  if (size < kFmtMinSize) fail(name, fmt::format("\"fmt \" chunk is {} bytes, at least {} expected", size, kFmtMinSize));
  Format f;
  f.code = u16(p);
  f.channels = u16(p + 2);
  // Capped before the cast, so a huge rate reaches the range check as a large number instead of a
  // negative one.
  f.sampleRate = int(std::min<uint32_t>(u32(p + 4), uint32_t(INT32_MAX)));
  f.blockAlign = u16(p + 12);
  f.bits = u16(p + 14);
  if (f.code == kFormatExtensible) {
    if (size < kFmtExtensibleSize)
      fail(name, fmt::format("extensible \"fmt \" chunk is {} bytes, {} expected", size, kFmtExtensibleSize));
    // An extensible header keeps the real format code in its sub-format, so the checks below see
    // PCM or float as usual.
    f.code = u16(p + kSubFormatOffset);
  }
  if (f.code != kFormatPcm && f.code != kFormatFloat)
    fail(name, fmt::format("format code {} is not supported (PCM 1 or IEEE float 3)", f.code));
  if (f.channels != 1 && f.channels != 2)
    fail(name, fmt::format("{} channels; only mono and stereo are supported", f.channels));
  if (f.sampleRate < AudioClip::kMinSampleRate || f.sampleRate > AudioClip::kMaxSampleRate)
    fail(name, fmt::format("sample rate {} Hz is outside {}..{}", f.sampleRate, AudioClip::kMinSampleRate,
                           AudioClip::kMaxSampleRate));
  bool pcmBits = f.code == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  bool floatBits = f.code == kFormatFloat && (f.bits == 32 || f.bits == 64);
  if (!pcmBits && !floatBits)
    fail(name, fmt::format("{} bits per sample is not supported for {} (PCM 8/16/24/32, float 32/64)", f.bits,
                           f.code == kFormatPcm ? "PCM" : "float"));
  // 16-bit stereo needs 2 * 16 / 8 = 4. This also guarantees a nonzero frame size for parseWav's
  // division, and samples packed without padding, as its stepping assumes.
  if (f.blockAlign != f.channels * f.bits / 8)
    fail(name, fmt::format("block align {} does not match {} channels of {} bits", f.blockAlign, f.channels, f.bits));
  return f;
}

float sampleAt(const uint8_t* p, const Format& f) {
  if (f.code == kFormatFloat) {
    if (f.bits == 32) {
      float v;
      // Copied rather than cast, since a sample may sit at an address not aligned for its type.
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    double v;
    std::memcpy(&v, p, sizeof v);
    return float(v);
  }
  switch (f.bits) {
    // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about 0.992.
    case 8: return (float(p[0]) - 128.0f) / 128.0f;
    case 16: return float(int16_t(u16(p))) / 32768.0f;
    case 24: {
      // The three bytes go to the top of the word so that shifting back down extends the sign: FF
      // FF FF becomes FFFFFF00, then -1.
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return float(v) / 8388608.0f;
    }
    default: return float(double(int32_t(u32(p))) / 2147483648.0);
  }
}

}  // namespace

}  // namespace detail

AudioClip parseWav(std::span<const uint8_t> bytes, const std::string& name) {
  using namespace detail;
  constexpr size_t kRiffHeader = 12;
  constexpr size_t kChunkHeader = 8;
  if (bytes.size() < kRiffHeader) fail(name, fmt::format("{} bytes is too short for a WAV file", bytes.size()));
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0) fail(name, "not a WAV file (no RIFF header)");
  if (std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) fail(name, "RIFF file is not WAVE");

  std::optional<Format> format;
  std::optional<std::span<const uint8_t>> data;
  size_t at = kRiffHeader;
  // The walk is bounded by the bytes present, not by the size in the RIFF header; fewer than 8
  // bytes left over are ignored.
  while (at + kChunkHeader <= bytes.size()) {
    const uint8_t* h = bytes.data() + at;
    std::string id(reinterpret_cast<const char*>(h), 4);
    size_t size = u32(h + 4);
    size_t body = at + kChunkHeader;
    // Cannot wrap below zero, as the loop condition keeps `body` within the buffer.
    size_t present = bytes.size() - body;
    if (size > present) {
      fail(name, fmt::format("truncated: {} chunk at byte {} declares {} bytes, {} present",
                             id == "data" ? "data" : "\"" + id + "\"", at, size, present));
    }
    if (id == "fmt ") {
      if (format) fail(name, fmt::format("second \"fmt \" chunk at byte {}", at));
      format = readFormat(bytes.data() + body, size, name);
    } else if (id == "data") {
      // Later data chunks are skipped, whereas a second format chunk is an error.
      if (!data) data = bytes.subspan(body, size);
    }
    // A 5-byte chunk at byte 12 has its body at 20, and the next chunk starts at 26. If the last
    // pad byte is missing, `at` lands past the end and the loop stops.
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!format) fail(name, "no \"fmt \" chunk");
  if (!data) fail(name, "no data chunk");
  const Format& f = *format;
  size_t frameBytes = size_t(f.blockAlign);
  if (data->size() % frameBytes != 0)
    fail(name, fmt::format("truncated: data chunk of {} bytes is not a whole number of {}-byte frames", data->size(),
                           frameBytes));
  size_t frames = data->size() / frameBytes;
  if (frames == 0) fail(name, "data chunk holds no samples");
  if (double(frames) / f.sampleRate > AudioClip::kMaxSeconds)
    fail(name, fmt::format("{:.0f} s is longer than the {:.0f} s a clip may last", double(frames) / f.sampleRate,
                           AudioClip::kMaxSeconds));

  std::vector<float> samples(frames * size_t(f.channels));
  size_t step = size_t(f.bits / 8);
  // `i` counts samples, not frames, so left and right stay interleaved: 8 bytes of 16-bit stereo
  // are read at offsets 0, 2, 4 and 6.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = sampleAt(data->data() + i * step, f);
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0;  // a NaN would poison the whole mix
  return AudioClip(name, f.channels, f.sampleRate, std::move(samples));
}

AudioClip loadWavFile(const std::string& path) {
  std::string file;
  try {
    file = readInputFile(path);
  } catch (const InputFileError& e) {
    throw AudioClipError(path + ": " + e.what());
  }
  // The span only views `file`; parseWav converts the samples into a vector of its own before the
  // string goes away.
  return parseWav(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), path);
}

}  // namespace mp
