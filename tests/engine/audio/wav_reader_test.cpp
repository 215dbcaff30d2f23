/*
 * Checks the WAV reader against files assembled in memory. A small builder writes the chunks, a
 * test alters one property or a few bytes, and parseWav either throws AudioClipError with an exact
 * message or returns a clip whose samples are compared with worked values. The byte positions in
 * the expected messages follow from the builder's layout: 12 bytes of RIFF header, then a 24-byte
 * format chunk, then the data chunk at byte 36. Only the last test goes through the disk, using
 * loadWavFile.
 */
#include "engine/audio/wav_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace mp {
namespace {

// Builds WAV files byte by byte, so each bad case differs from a good file in one place.
struct Wav {
  uint16_t code = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;
  int blockAlign = -1;  // -1: the correct value
  std::vector<uint8_t> data;
  // Switches to the 40-byte format chunk and overrides fmtSize; code then moves into the
  // sub-format field.
  bool extensible = false;
  // Sets both the declared size and the bytes really written, so a short chunk is short but not
  // truncated.
  uint32_t fmtSize = 16;

  // Low byte first, as WAV requires: 0x1234 is written as 34 12. Higher bits of v are dropped.
  static void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
  static void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }
  static void tag(std::vector<uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
  }

  std::vector<uint8_t> fmtChunk() const {
    std::vector<uint8_t> b;
    tag(b, "fmt ");
    uint32_t size = extensible ? 40 : fmtSize;
    put32(b, size);
    put16(b, extensible ? 0xFFFE : code);
    put16(b, channels);
    put32(b, rate);
    // Integer division: 16-bit mono gives 2, while 12 bits gives 1. An overridden value also feeds
    // the byte rate on the next line.
    uint16_t align = uint16_t(blockAlign >= 0 ? blockAlign : channels * bits / 8);
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    if (extensible) {
      // The extension is 22 bytes after its own 2-byte size field: valid bits (2), channel mask
      // (4) and the GUID (16). With the 16 basic bytes that makes the declared 40.
      put16(b, 22), put16(b, bits), put32(b, 0);
      put16(b, code);  // the sub-format GUID starts with the format code
      for (int i = 0; i < 14; ++i) b.push_back(0);
    } else {
      while (b.size() < 8 + size_t(size)) b.push_back(0);
      // Cuts the 16 basic bytes down when fmtSize is smaller, as in the 12-byte case.
      b.resize(8 + size_t(size));
    }
    return b;
  }
  std::vector<uint8_t> dataChunk() const {
    std::vector<uint8_t> b;
    tag(b, "data");
    put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // Chunks are aligned to even sizes; the pad byte is not counted in the declared size above.
    if (data.size() & 1) b.push_back(0);
    return b;
  }
  static std::vector<uint8_t> riff(std::vector<std::vector<uint8_t>> chunks) {
    std::vector<uint8_t> b;
    tag(b, "RIFF");
    // The RIFF size covers the "WAVE" tag and the chunks but not the first 8 bytes. Four 16-bit
    // samples give 4 + 24 + 16 = 44, in a file of 52 bytes.
    size_t total = 4;
    for (auto& c : chunks) total += c.size();
    put32(b, uint32_t(total));
    tag(b, "WAVE");
    for (auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
    return b;
  }
  std::vector<uint8_t> bytes() const { return riff({fmtChunk(), dataChunk()}); }
};

std::vector<uint8_t> le16(std::initializer_list<int> v) {
  std::vector<uint8_t> b;
  // Going through int16_t and uint16_t keeps the two's complement pattern: -100 becomes 0xFF9C,
  // written as 9C FF.
  for (int x : v) Wav::put16(b, uint32_t(uint16_t(int16_t(x))));
  return b;
}

// As the marker is never a valid message, a file that is wrongly accepted fails the comparison and
// says so.
std::string errorOf(const std::vector<uint8_t>& bytes) {
  try {
    (void)parseWav(bytes, "bad.wav");
  } catch (const AudioClipError& e) {
    return e.what();
  }
  return "(parsed)";
}

TEST(WavReader, BadFilesAreRefusedWithTheFileNameAndWhatIsWrong) {
  Wav good;
  good.data = le16({0, 100, -100, 200});
  // Each change works on its own copy of the good file, so the cases cannot affect one another.
  auto with = [&](auto change) { Wav w = good; change(w); return w.bytes(); };
  auto truncated = good.bytes();
  // The samples start at byte 44, so cutting 52 bytes to 49 leaves 5 of the 8 declared.
  truncated.resize(truncated.size() - 3);
  auto noFmt = Wav::riff({good.dataChunk()});
  auto noData = Wav::riff({good.fmtChunk()});
  auto notRiff = good.bytes();
  std::memcpy(notRiff.data(), "RIFX", 4);
  auto notWave = good.bytes();
  // The form type sits after the RIFF tag and the size, at byte 8.
  std::memcpy(notWave.data() + 8, "AVI ", 4);
  auto twoFmt = Wav::riff({good.fmtChunk(), good.fmtChunk(), good.dataChunk()});

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;  // the part after "bad.wav: "
  };
  // Some cases adjust the data as well, so that only the intended fault remains. Six channels get
  // 24 bytes, which is two whole 12-byte frames. The 7-byte case still gets its pad byte, so the
  // chunk is complete and only the last frame is half there.
  const std::vector<Case> cases = {
      {"empty file", {}, "0 bytes is too short for a WAV file"},
      {"not RIFF", notRiff, "not a WAV file (no RIFF header)"},
      {"RIFF but not WAVE", notWave, "RIFF file is not WAVE"},
      {"no fmt chunk", noFmt, "no \"fmt \" chunk"},
      {"no data chunk", noData, "no data chunk"},
      {"two fmt chunks", twoFmt, "second \"fmt \" chunk at byte 36"},
      {"cut off inside the data", truncated, "truncated: data chunk at byte 36 declares 8 bytes, 5 present"},
      {"short fmt chunk", with([](Wav& w) { w.fmtSize = 12; }), "\"fmt \" chunk is 12 bytes, at least 16 expected"},
      {"compressed format", with([](Wav& w) { w.code = 2; }), "format code 2 is not supported (PCM 1 or IEEE float 3)"},
      {"six channels", with([](Wav& w) { w.channels = 6; w.data.resize(24); }),
       "6 channels; only mono and stereo are supported"},
      {"no channels", with([](Wav& w) { w.channels = 0; }), "0 channels; only mono and stereo are supported"},
      {"sample rate 0", with([](Wav& w) { w.rate = 0; }), "sample rate 0 Hz is outside 1000..384000"},
      {"12-bit PCM", with([](Wav& w) { w.bits = 12; }),
       "12 bits per sample is not supported for PCM (PCM 8/16/24/32, float 32/64)"},
      {"16-bit float", with([](Wav& w) { w.code = 3; w.bits = 16; }),
       "16 bits per sample is not supported for float (PCM 8/16/24/32, float 32/64)"},
      {"wrong block align", with([](Wav& w) { w.blockAlign = 4; }), "block align 4 does not match 1 channels of 16 bits"},
      {"half a frame of data", with([](Wav& w) { w.data.resize(7); }),
       "truncated: data chunk of 7 bytes is not a whole number of 2-byte frames"},
      {"no samples", with([](Wav& w) { w.data.clear(); }), "data chunk holds no samples"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.bytes), std::string("bad.wav: ") + c.message) << c.what;
}

TEST(WavReader, ExtensibleFormatWithAShortFmtChunkIsRefused) {
  Wav w;
  w.data = le16({1, 2});
  auto b = w.bytes();
  // Rewrite the header as extensible but keep the 16-byte chunk.
  b[20] = 0xFE, b[21] = 0xFF;
  EXPECT_EQ(errorOf(b), "bad.wav: extensible \"fmt \" chunk is 16 bytes, 40 expected");
}

TEST(WavReader, DecodesEveryIntegerAndFloatFormatToUnitRange) {
  // Appends the raw bytes of each argument, so the argument's type sets the sample width: 0.25f
  // gives 4 bytes, 0.125 gives 8. The bytes are in host order, which matches WAV on a
  // little-endian machine.
  auto bytesOf = [](auto... v) {
    std::vector<uint8_t> b;
    (b.insert(b.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + sizeof v), ...);
    return b;
  };
  struct Case {
    const char* what;
    uint16_t code, bits;
    bool extensible;
    std::vector<uint8_t> data;
    std::vector<float> expected;
  };
  // Integers are divided by half their range, so the lowest value gives exactly -1 and the highest
  // falls just short of 1. Only 8-bit data is unsigned, with 128 as silence: 192 gives (192 - 128)
  // / 128 = 0.5. In the 24-bit case 00 00 80 is -8388608 and FF FF FF is -1, so the sign must be
  // extended from the third byte.
  const std::vector<Case> cases = {
      {"8-bit unsigned", 1, 8, false, {0, 128, 255, 192}, {-1.0f, 0.0f, 127 / 128.0f, 0.5f}},
      {"16-bit", 1, 16, false, le16({-32768, 0, 16384, 32767}), {-1.0f, 0.0f, 0.5f, 32767 / 32768.0f}},
      {"24-bit", 1, 24, false, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF}, {-1.0f, 0.5f, -1 / 8388608.0f}},
      {"32-bit int", 1, 32, false, bytesOf(int32_t(INT32_MIN), int32_t(1 << 30)), {-1.0f, 0.5f}},
      {"32-bit float", 3, 32, false, bytesOf(0.25f, -0.75f), {0.25f, -0.75f}},
      {"64-bit float", 3, 64, false, bytesOf(0.125, -1.0), {0.125f, -1.0f}},
      {"extensible 16-bit", 1, 16, true, le16({16384, -16384}), {0.5f, -0.5f}},
      {"float NaN becomes silence", 3, 32, false, bytesOf(std::nanf(""), 0.5f), {0.0f, 0.5f}},
  };
  for (const auto& c : cases) {
    Wav w;
    w.code = c.code, w.bits = c.bits, w.extensible = c.extensible, w.rate = 22050, w.data = c.data;
    AudioClip clip = parseWav(w.bytes(), "ok.wav");
    EXPECT_EQ(clip.channels(), 1) << c.what;
    EXPECT_EQ(clip.sampleRate(), 22050) << c.what;
    // ASSERT rather than EXPECT: with a shorter clip the loop below would read past its end.
    ASSERT_EQ(clip.samples().size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(clip.samples()[i], c.expected[i], 1e-6) << c.what << " #" << i;
  }
}

TEST(WavReader, StereoKeepsChannelOrderAndOddChunksBeforeDataAreSkipped) {
  Wav w;
  w.channels = 2;
  w.rate = 44100;
  w.data = le16({16384, -16384, 0, 8192});
  std::vector<uint8_t> list;
  Wav::tag(list, "LIST");
  // Declares 3 bytes but takes up 4. A reader that skipped only the declared size would look for
  // the data chunk one byte early.
  Wav::put32(list, 3);
  for (uint8_t c : {'a', 'b', 'c', '\0'}) list.push_back(c);  // odd size, padded to even
  AudioClip clip = parseWav(Wav::riff({w.fmtChunk(), list, w.dataChunk()}), "st.wav");
  EXPECT_EQ(clip.channels(), 2);
  EXPECT_EQ(clip.frames(), 2u);
  EXPECT_NEAR(clip.duration(), 2.0 / 44100, 1e-12);
  // Frames are interleaved left then right: (0.5, -0.5), then (0, 0.25). These values are exact in
  // a float, so no tolerance is needed.
  EXPECT_EQ(clip.samples(), (std::vector<float>{0.5f, -0.5f, 0.0f, 0.25f}));
}

TEST(WavReader, FilesOnDiskAreReadAndAMissingFileIsNamed) {
  Wav w;
  w.data = le16({100, 200, 300});
  std::string path = std::string(MP_BINARY_DIR) + "/wav_reader_test.wav";
  {
    auto b = w.bytes();
    // Binary mode prevents newline translation, and the temporary stream closes here, before the
    // file is read back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  EXPECT_EQ(loadWavFile(path).frames(), 3u);
  EXPECT_EQ(loadWavFile(path).name(), path);
  try {
    (void)loadWavFile(path + ".missing");
    FAIL() << "a missing file loaded";
  } catch (const AudioClipError& e) {
    // The end of the message is the operating system's own text for a missing file, so this
    // comparison depends on the platform's wording.
    EXPECT_EQ(std::string(e.what()), path + ".missing: cannot be read: No such file or directory");
  }
}

}  // namespace
}  // namespace mp
