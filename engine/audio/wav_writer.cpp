/*
 * Turns float stereo samples into a 16-bit PCM WAV file, block by block, rewriting the 44-byte
 * header after each block so its sizes follow the data. WavWriter owns the open file and remembers
 * a failure, after which write does nothing until the next open. AudioFileOut gives the audio
 * system a buffer to fill and passes its contents to the writer at each frame end.
 */
#include "engine/audio/wav_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/audio/audio_system.h"

namespace mp {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr int kChannels = 2;

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

WavWriter::~WavWriter() { finish(); }

bool WavWriter::open(const std::string& path, int sampleRate) {
  finish();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  sampleRate_ = sampleRate;
  dataBytes_ = 0;
  failed_ = false;
  writeHeader();
  return !failed_;
}

void WavWriter::writeHeader() {
  std::array<uint8_t, kHeaderBytes> h{};
  std::copy_n("RIFF", 4, h.begin());
  // The RIFF size leaves out its own first 8 bytes: 36 for an empty file, 436 once 100 stereo
  // frames (400 bytes) are in.
  put32(&h[4], kHeaderBytes - 8 + dataBytes_);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  put32(&h[16], 16);
  put16(&h[20], 1);  // PCM
  put16(&h[22], kChannels);
  put32(&h[24], uint32_t(sampleRate_));
  put32(&h[28], uint32_t(sampleRate_) * kChannels * 2);
  put16(&h[32], kChannels * 2);
  put16(&h[34], 16);
  std::copy_n("data", 4, h.begin() + 36);
  put32(&h[40], dataBytes_);
  // Written in place, then back to the end where the samples go on.
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size() ||
      std::fseek(file_, 0, SEEK_END) != 0)
    failed_ = true;
}

void WavWriter::write(const float* samples, size_t count) {
  if (!file_ || failed_ || count == 0) return;
  // Keeps whole left/right pairs: 5 samples become 4.
  count -= count % kChannels;
  constexpr uint64_t kMaxData = std::numeric_limits<uint32_t>::max() - kHeaderBytes;
  if (dataBytes_ + uint64_t(count) * 2 > kMaxData) {
    failed_ = true;
    return;
  }
  pcm_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // NaN and infinities become silence, as lround has no defined result for them. 0.5 gives 16384
    // and -1 gives -32767.
    float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    pcm_[i] = int16_t(std::lround(s * 32767.0f));
  }
  // Little-endian on every platform the game builds for.
  if (std::fwrite(pcm_.data(), sizeof(int16_t), count, file_) != count) {
    failed_ = true;
    return;
  }
  dataBytes_ += uint32_t(count * 2);
  writeHeader();
}

void WavWriter::finish() {
  if (!file_) return;
  writeHeader();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
}

AudioFileOut::AudioFileOut(AudioSystem& audio, WavWriter& out) : audio_(audio), out_(out) {
  audio_.captureTo(&captured_);
}

void AudioFileOut::frameEnd(Engine&) {
  out_.write(captured_.data(), captured_.size());
  captured_.clear();
}

void AudioFileOut::shutdown(Engine&) {
  audio_.captureTo(nullptr);
  out_.finish();
}

}  // namespace mp
