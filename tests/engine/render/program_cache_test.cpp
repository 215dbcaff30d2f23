/*
 * Checks the on-disk program cache first as a plain store of keyed binaries, then through a
 * renderer that fills it and draws from it. The store tests build a cache over a file and a driver
 * name, change it, save it and open the same path again, so what counts is what survived on disk.
 * The drawing test renders one scene with no file, with a new file, from kept binaries and from
 * spoiled ones, and expects the same pixels each time. The file renderers use is set through a
 * static call, so the order of those calls matters.
 */
#include "engine/render/program_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "render_fixture.h"

namespace mp {
namespace {

namespace fs = std::filesystem;

// Deletes whatever an earlier run or an earlier case left under this name, so the caller starts
// from a path where no file exists.
fs::path scratch(const std::string& name) {
  fs::path dir = fs::path(MP_BINARY_DIR) / "program-cache-test";
  fs::create_directories(dir);
  fs::path p = dir / name;
  fs::remove(p);
  return p;
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes can be read back as soon
// as this returns.
void writeBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

ProgramCache::Binary binary(uint32_t format, std::string bytes) { return {format, {bytes.begin(), bytes.end()}}; }

TEST(ProgramCache, KeepsItsProgramsForTheSameDriverOnly) {
  fs::path file = scratch("keeps.cache");
  // Both pairs join to "abc", so a key made from the joined text alone would be the same for two
  // different programs.
  const uint64_t a = ProgramCache::key("ab", "c"), b = ProgramCache::key("a", "bc");
  ASSERT_NE(a, b) << "where one source ends and the other starts is part of the key";
  {
    ProgramCache cache(file, "driver 1");
    EXPECT_EQ(cache.size(), 0u) << "no file yet";
    cache.put(a, binary(7, "first program"));
    cache.put(b, binary(9, "second"));
    cache.put(ProgramCache::key("x", "y"), binary(1, ""));  // a driver that handed back nothing
    ASSERT_TRUE(cache.save());
  }
  {
    testing::internal::CaptureStderr();
    ProgramCache cache(file, "driver 1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Three entries were put and two come back: the one with no bytes is not kept.
    ASSERT_EQ(cache.size(), 2u);
    ASSERT_NE(cache.find(a), nullptr);
    EXPECT_EQ(cache.find(a)->format, 7u);
    EXPECT_EQ(std::string(cache.find(a)->bytes.begin(), cache.find(a)->bytes.end()), "first program");
    EXPECT_EQ(cache.find(b)->format, 9u);
    cache.forget(b);
    ASSERT_TRUE(cache.save());
  }
  EXPECT_EQ(ProgramCache(file, "driver 1").size(), 1u) << "a forgotten entry stays forgotten";
  testing::internal::CaptureStderr();
  ProgramCache other(file, "driver 2");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a new driver is no fault";
  EXPECT_EQ(other.size(), 0u) << "another driver's programs would not load";
  ASSERT_TRUE(other.save());
  EXPECT_EQ(ProgramCache(file, "driver 1").size(), 0u) << "written anew for the driver in use";
}

TEST(ProgramCache, ADamagedFileIsIgnoredWithAWarningAndWrittenAnew) {
  fs::path good = scratch("good.cache");
  {
    ProgramCache cache(good, "driver");
    cache.put(ProgramCache::key("v", "f"), binary(3, std::string(200, 'p')));
    cache.put(ProgramCache::key("v", "g"), binary(3, std::string(100, 'q')));
    ASSERT_TRUE(cache.save());
  }
  const std::string whole = bytesOf(good);
  // The payloads take 200 + 100 bytes, and the rest is the file's own bookkeeping. The size also
  // keeps the 40-byte cut, the 10-byte prefix and the middle byte inside the file.
  ASSERT_GT(whole.size(), 300u);
  std::string flipped = whole;
  // One bit changes and the length does not, so the file's size cannot give this case away.
  flipped[whole.size() / 2] ^= 0x40;
  std::string otherMagic = whole;
  otherMagic[6] = '9';
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not ours", "SQLite format 3\0 and more text"},
      {"another version", otherMagic},
      {"a byte changed", flipped},
      {"cut short", whole.substr(0, whole.size() - 40)},
      {"cut in its header", whole.substr(0, 10)},
      {"padded", whole + "tail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file = scratch("damaged.cache");
    writeBytes(file, c.bytes);
    testing::internal::CaptureStderr();
    ProgramCache cache(file, "driver");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    EXPECT_NE(err.find("ignored"), std::string::npos) << err;
    // Ignoring the file must leave a working cache: the new entry is saved, and finding exactly
    // one on reopening shows that neither old entry came back.
    cache.put(ProgramCache::key("v", "f"), binary(3, "again"));
    ASSERT_TRUE(cache.save());
    EXPECT_EQ(ProgramCache(file, "driver").size(), 1u) << "the damaged file is replaced";
  }
}

/// A lit, shadowed box drawn offscreen by a renderer of its own, read back.
std::vector<uint8_t> drawLitBox() {
  // An empty result stands for a failure, either no context or no frame to read, so a caller must
  // rule it out before comparing pictures.
  Engine engine;
  Renderer renderer(RendererConfig{true, test::kWidth, test::kHeight});
  engine.addSystem(&renderer);
  if (!renderer.ensureContext()) return {};
  SceneObject* cam = engine.createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->addComponent<Camera>()->backgroundColor = Color(0, 0, 1, 1);
  SceneObject* box = engine.createObject("Box");
  box->setPosition(Vec3(0, 0, 4));
  auto* r = box->addComponent<MeshRenderer>();
  r->primitive = PrimitiveType::Box;
  r->setSharedMaterial(std::make_shared<Material>(MaterialKind::Lit, Color(0.8f, 0.3f, 0.2f, 1)));
  renderer.setAlwaysDraw(true);
  engine.frame(1.0 / 60);
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  if (!renderer.readLastFrame(pixels, w, h)) return {};
  return pixels;
}

TEST(ProgramCache, ARendererDrawsTheSameFromItsKeptProgramsAndFromOnesTheDriverRefuses) {
  {
    Renderer probe(RendererConfig{true, test::kWidth, test::kHeight});
    if (!probe.ensureContext()) GTEST_SKIP() << "no GL context: " << probe.contextError();
  }
  fs::path file = scratch("renderer.cache");
  // With an empty path no file is used, which makes this picture the baseline for the later ones.
  ProgramCache::setFile({});
  const std::vector<uint8_t> plain = drawLitBox();
  ASSERT_FALSE(plain.empty());
  EXPECT_FALSE(fs::exists(file));

  ProgramCache::setFile(file);
  EXPECT_EQ(drawLitBox(), plain) << "built from source, kept";
  if (!fs::exists(file)) {
    // The skip returns from the test at once, so the static path is cleared first; otherwise later
    // renderers would go on using this file.
    ProgramCache::setFile({});
    GTEST_SKIP() << "this driver hands no programs back";
  }
  EXPECT_EQ(drawLitBox(), plain) << "from the kept programs";

  // The same driver, but binaries it will not take: each program builds from source.
  const std::string bytes = bytesOf(file);
  // The driver's name is needed to open the renderer's file, since any other name gives an empty
  // cache. It is read from the file itself: its length sits in bytes 8 to 11 and its text starts
  // at byte 12, so a length of 5 would mean bytes 12 to 16.
  uint32_t length = 0;
  ASSERT_GT(bytes.size(), 12u);
  std::memcpy(&length, bytes.data() + 8, sizeof length);
  ASSERT_LE(12 + size_t(length), bytes.size());
  const std::string driver = bytes.substr(12, length);
  const std::vector<uint64_t> keys = ProgramCache(file, driver).keys();
  ASSERT_FALSE(keys.empty());
  {
    ProgramCache cache(file, driver);
    // The format is kept and only the bytes are spoiled, so it is the content that the driver has
    // to turn down.
    for (uint64_t k : keys) cache.put(k, binary(cache.find(k)->format, "not a program"));
    ASSERT_TRUE(cache.save());
  }
  EXPECT_EQ(drawLitBox(), plain) << "refused binaries build from source";
  // Opened after the drawing, so it sees what that renderer saved. Equal pixels alone would not
  // show that the spoiled entries had been replaced.
  ProgramCache after(file, driver);
  for (uint64_t k : keys) {
    ASSERT_NE(after.find(k), nullptr);
    EXPECT_NE(std::string(after.find(k)->bytes.begin(), after.find(k)->bytes.end()), "not a program")
        << "a refused binary is replaced by the one built";
  }
  ProgramCache::setFile({});
}

}  // namespace
}  // namespace mp
