// Materials (own instances, files), meshes, quality levels and the screen.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/assets.h"
#include "engine/render/mesh.h"
#include "engine/render/primitives.h"
#include "engine/render/register_render_types.h"
#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"

namespace mp::test {
namespace {

using AssetsTest = RenderFixture;

// Calling material() gives the renderer a copy of the shared material as it is at that moment. The
// copy carries the tint set before the call, but not the _Intensity written to the shared one
// afterwards, so the order of these steps matters.
TEST_F(AssetsTest, WritingThroughMaterialChangesOnlyThisRenderer) {
  auto shared = std::make_shared<Material>(MaterialKind::Transparent, Color(1, 0, 0, 1));
  shared->setColor("_TintColor", Color(0.5f, 0.5f, 0.5f, 0.5f));
  MeshRenderer* a = box({0, 0, 5}, Color());
  MeshRenderer* b = box({1, 0, 5}, Color());
  a->setSharedMaterial(shared);
  b->setSharedMaterial(shared);
  Material* own = a->material();
  own->setColor("_TintColor", Color(1, 1, 1, 0.2f));
  EXPECT_EQ(a->material(), own) << "made once, then reused";
  EXPECT_FLOAT_EQ(shared->getColor("_TintColor").a, 0.5f);
  EXPECT_EQ(b->sharedMaterial(), shared.get());
  EXPECT_FLOAT_EQ(a->material()->getColor("_TintColor").a, 0.2f);
  // The shared asset is what game code edits to change every renderer (brake lights).
  shared->setFloat("_Intensity", 0.1f);
  EXPECT_FLOAT_EQ(b->sharedMaterial()->getFloat("_Intensity"), 0.1f);
  EXPECT_FALSE(own->hasProperty("_Intensity"));
}

// Points the global content root at a scratch folder for the length of one test, so tests can
// write asset files and load them by relative name.
class ContentFiles : public AssetsTest {
 protected:
  ContentFiles() {
    registerRenderTypes();
    dir = std::filesystem::path(MP_BINARY_DIR) / "render_test_content";
    std::filesystem::create_directories(dir / "materials");
    Assets::setContentRoot(dir.string());
    // Assets are asked for by name relative to the root, so the cache is emptied whenever the root
    // changes, here and in the destructor. Otherwise an asset loaded from one folder could answer
    // for a file of the same name in the other.
    Assets::clearCache();
  }
  ~ContentFiles() override {
    Assets::setContentRoot(MP_CONTENT_DIR);
    Assets::clearCache();
  }
  // Replaces the whole file. An ofstream makes no folders, so the one that rel names has to exist
  // first.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  // Runs load(rel) and hands back the text of what it threw, for the caller to search. Only
  // exceptions derived from std::exception are caught; anything else escapes and fails the test.
  std::string errorOf(const std::string& rel, auto load) {
    try {
      load(rel);
    } catch (std::exception& e) {
      return e.what();
    }
    return "";
  }
  std::filesystem::path dir;
};

TEST_F(ContentFiles, MaterialFileLoadsKindColourAndProperties) {
  write("materials/brake.json",
        R"({"kind": "lit", "color": [1, 0, 0], "floats": {"_Intensity": 0}, "colors": {"_EmissionColor": [1, 0.2, 0.2, 1]}})");
  auto m = Assets::load<Material>("materials/brake.json");
  EXPECT_EQ(m->kind, MaterialKind::Lit);
  // The file gives three numbers for the colour, so the alpha of 1 is filled in by the loader.
  EXPECT_EQ(m->color(), Color(1, 0, 0, 1));
  // The file sets _Intensity to 0, so this asks whether the property is present, which is a
  // different question from whether its value is non-zero.
  EXPECT_TRUE(m->hasProperty("_Intensity"));
  EXPECT_FLOAT_EQ(m->getColor("_EmissionColor").g, 0.2f);
}

TEST_F(ContentFiles, BadContentSaysWhichFileWhereAndWhat) {
  struct Case {
    const char* file;
    const char* text;
    const char* where;
    const char* what;
  };
  const Case cases[] = {
      {"materials/a.json", R"({"kind": "shiny"})", ": /kind: ", "unknown kind \"shiny\""},
      {"materials/b.json", R"({"color": [1, "x", 0]})", ": /color/1: ", "expected a number"},
      {"materials/c.json", R"({"mainTexture": "textures/missing.png"})", ": /mainTexture: ", "missing.png"},
      {"materials/d.json", R"({"colour": [1, 1, 1]})", ": /colour: ", "unknown key"},
  };
  // Each message has to hold three things: the file as it was asked for, the path to the value
  // inside the JSON, and the complaint. The path counts array entries from zero, so the "x" in [1,
  // "x", 0] is /color/1.
  for (const Case& k : cases) {
    write(k.file, k.text);
    std::string e = errorOf(k.file, [](const std::string& p) { (void)Assets::load<Material>(p); });
    EXPECT_NE(e.find(k.file), std::string::npos) << e;
    EXPECT_NE(e.find(k.where), std::string::npos) << e;
    EXPECT_NE(e.find(k.what), std::string::npos) << e;
  }
  // Three positions allow the indices 0 to 2. The value 3 is one too many, and it is reported by
  // its place in the array, which is 2.
  write("mesh.json", R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0, 1, 3]})");
  std::string e = errorOf("mesh.json", [](const std::string& p) { (void)Assets::load<Mesh>(p); });
  EXPECT_NE(e.find("/indices/2"), std::string::npos) << e;
  e = errorOf("../outside.json", [](const std::string& p) { (void)Assets::load<Material>(p); });
  EXPECT_NE(e.find("relative to the content folder"), std::string::npos) << e;
}

TEST_F(ContentFiles, ATextureIsCheckedOnLoadAndDecodedOnFirstUse) {
  // 3 x 2: red everywhere but a green top-left pixel (row 0 of the file is the top).
  std::vector<uint8_t> rgba(3 * 2 * 4, 0);
  // Steps one RGBA pixel at a time and sets red and alpha. The next line then turns the first
  // pixel from red to green and leaves its alpha at 255.
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 3] = 255;
  rgba[0] = 0, rgba[1] = 255;
  std::filesystem::create_directories(dir / "textures");
  std::string good = (dir / "textures/good.png").string();
  ASSERT_TRUE(stbi_write_png(good.c_str(), 3, 2, 4, rgba.data(), 3 * 4));
  auto t = Assets::load<Texture>("textures/good.png");
  EXPECT_FALSE(t->decoded());
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->height(), 2);
  EXPECT_FALSE(t->decoded()) << "the size comes from the header";
  // The first row of the file becomes the highest y. With a height of 2, the green top-left pixel
  // is at (0, 1). This is also the first call that needs pixels, so the checks that nothing is
  // decoded yet must come before it.
  EXPECT_EQ(t->pixel(0, 1), Color(0, 1, 0, 1)) << "row 0 is the bottom row";
  EXPECT_EQ(t->pixel(2, 0), Color(1, 0, 0, 1));
  EXPECT_TRUE(t->decoded());
  EXPECT_EQ(t->pixels().size(), 3u * 2 * 4);
  {
    // The engine's decode turned its rows without turning the decoder for anyone else.
    int w = 0, h = 0, n = 0;
    stbi_uc* plain = stbi_load(good.c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain[1], 255) << "a later plain decode reads the top row first";
    // A row is 3 * 4 = 12 bytes, so index 13 is the green byte of the second row's first pixel,
    // which is red. A flip setting left on in stb_image, where it is global, would swap this value
    // with the one above.
    EXPECT_EQ(plain[size_t(3 * 4) + 1], 0);
    stbi_image_free(plain);
  }

  // An intact header over damaged data loads, and reads as magenta once decoded.
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  // The 8-byte PNG signature and the IHDR chunk (4 length, 4 type, 13 data, 4 CRC) make 33 bytes.
  // Keeping exactly these leaves the size readable while everything after them is ruined.
  std::string damaged = bytes.substr(0, 33) + std::string(bytes.size() - 33, 'x');
  write("textures/damaged.png", damaged);
  auto d = Assets::load<Texture>("textures/damaged.png");
  EXPECT_EQ(d->width(), 3);
  EXPECT_EQ(d->pixel(1, 1), Color(1, 0, 1, 1));
  // The content check decodes what play leaves for later, and names the file.
  EXPECT_NO_THROW(t->verify());
  try {
    // The pixel read above has already decoded this texture to magenta, so the check must still
    // report the damage after the fallback has taken its place.
    Assets::verify(typeid(Texture), d);
    ADD_FAILURE() << "a damaged image passes the content check";
  } catch (std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("damaged.png"), std::string::npos) << e.what();
  }

  write("textures/text.png", "not an image at all");
  // Unlike the damaged image, these two have no header to take a size from, so the load itself
  // fails.
  for (const char* bad : {"textures/text.png", "textures/missing.png"}) {
    std::string e = errorOf(bad, [](const std::string& p) { (void)Assets::load<Texture>(p); });
    EXPECT_NE(e.find(bad), std::string::npos) << e;
  }
}

TEST_F(ContentFiles, AnImageBeyondTheLargestSizeOrNotAPngIsRefusedBeforeItIsDecoded) {
  // A PNG header's IHDR, with the size it claims; stb reads no further to say it.
  auto pngClaiming = [](uint32_t w, uint32_t h) {
    // The length is spelled out because the literal holds zero bytes, and a string built without
    // it would stop at the first one. The 16 bytes are the signature (8), the chunk length (4) and
    // the chunk type (4).
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores sizes with the highest byte first: 4097 becomes 00 00 10 01.
    for (uint32_t v : {w, h})
      for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xff);
    s += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');  // 8-bit RGBA, and a CRC
    return s + std::string(64, '\0');
  };
  struct Case {
    const char* what;
    std::string bytes, says;
  };
  // The limit holds for each side and not for the pixel count, so 4097 x 1 is refused although it
  // is tiny. The last two cases are turned away for their format, whatever size they claim.
  const Case cases[] = {
      {"16000 x 16000 decoded at 1 GB", pngClaiming(16000, 16000), "16000 x 16000 pixels, more than the largest image (4096 x 4096)"},
      {"one pixel too wide", pngClaiming(4097, 1), "4097 x 1 pixels"},
      {"a PGM whose header number overflows the decoder", "P5\n9999999999999999999999 1\n255\n", "not a PNG image"},
      {"a JPEG", "\xff\xd8\xff\xe0", "not a PNG image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("textures/big.png", c.bytes);
    std::string e = errorOf("textures/big.png", [](const std::string& p) { (void)Assets::load<Texture>(p); });
    EXPECT_NE(e.find("textures/big.png"), std::string::npos) << e;
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
  }
  // There is no pixel data behind this header, so the load can succeed only if it stops at the
  // size.
  write("textures/edge.png", pngClaiming(4096, 4096));
  EXPECT_EQ(Assets::load<Texture>("textures/edge.png")->width(), 4096) << "the largest size itself loads (decoded only on use)";
}

TEST_F(AssetsTest, PrimitivesHaveEditorSizesAndOutwardFaces) {
  struct Case {
    PrimitiveType type;
    Vec3 size;
  };
  const Case cases[] = {{PrimitiveType::Box, {1, 1, 1}},      {PrimitiveType::Plane, {10, 0, 10}},
                        {PrimitiveType::Sphere, {1, 1, 1}},   {PrimitiveType::Cylinder, {1, 2, 1}},
                        {PrimitiveType::Capsule, {1, 2, 1}},  {PrimitiveType::Cone, {1, 1, 1}},
                        {PrimitiveType::Quad, {1, 1, 0}}};
  for (const Case& k : cases) {
    auto m = Primitives::get(k.type);
    // An ASSERT, because the lines below dereference the mesh.
    ASSERT_TRUE(m) << Primitives::name(k.type);
    Vec3 s = m->bounds().max - m->bounds().min;
    EXPECT_NEAR(s.x, k.size.x, 1e-3f) << Primitives::name(k.type);
    EXPECT_NEAR(s.y, k.size.y, 1e-3f) << Primitives::name(k.type);
    EXPECT_NEAR(s.z, k.size.z, 1e-3f) << Primitives::name(k.type);
    // Clockwise front faces: the winding normal agrees with the vertex normals.
    const auto& v = m->vertices();
    const auto& i = m->indices();
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
      // The cross product of two edges gives the direction the winding faces. It must not point
      // against the sum of the three corner normals; a sum is used because corners of a curved
      // surface each have their own normal.
      Vec3 face = glm::cross(v[i[t + 1]].position - v[i[t]].position, v[i[t + 2]].position - v[i[t]].position);
      // The length is twice the triangle's area. A triangle squeezed to almost nothing has no
      // dependable direction, so it is skipped.
      if (glm::length(face) < 1e-8f) continue;
      ASSERT_GE(glm::dot(face, v[i[t]].normal + v[i[t + 1]].normal + v[i[t + 2]].normal), 0)
          << Primitives::name(k.type) << " triangle " << t / 3;
    }
  }
}

TEST_F(AssetsTest, QualityLevelsKeepTheirNamesAndRefuseUnknownIndices) {
  const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
  // The names array has to grow together with kLevelCount, as the loop indexes it up to that
  // count.
  for (int i = 0; i < QualitySettings::kLevelCount; ++i) {
    EXPECT_STREQ(QualitySettings::levels()[size_t(i)].name, names[i]);
    EXPECT_EQ(QualitySettings::levelIndex(names[i]), i);
  }
  // Starts from the last valid index, so that 6 is the first one past the end and a refused call
  // shows as the level staying at 5.
  QualitySettings::setQualityLevel(5);
  for (int bad : {-1, 6, 1000}) {
    QualitySettings::setQualityLevel(bad);
    EXPECT_EQ(QualitySettings::qualityLevel(), 5) << bad;
  }
  // Passing false holds back the expensive changes: the sample count stays that of level 5, while
  // the cheaper settings, such as shadows, switch at once.
  QualitySettings::setQualityLevel(0, false);
  EXPECT_EQ(QualitySettings::antiAliasing(), QualitySettings::levels()[5].msaaSamples)
      << "multisampling waits for an expensive change";
  EXPECT_FALSE(QualitySettings::current().shadows);
}

TEST_F(AssetsTest, AFullScreenResolutionKeepsTheWindowsShapeAndNeverStretches) {
  struct Case {
    int windowW, windowH, reqW, reqH;
    int w, h;  ///< the drawing size
  };
  const Case cases[] = {
      {1280, 720, 1280, 720, 1280, 720},    // the shape asked for
      {1024, 768, 1280, 720, 960, 720},     // 4:3 draws 720 high at 4:3, not 1280 squeezed
      {1680, 720, 1280, 720, 1680, 720},    // 21:9
      {720, 1280, 1280, 720, 720, 1280},    // a phone held upright: the short side is 720
      {720, 1600, 900, 506, 506, 1124},     // 9:20 at the lowest setting
      {1920, 1080, 1280, 720, 1280, 720},   // drawn at 720 and scaled up
      {800, 600, 1920, 1080, 800, 600},     // never more than the window shows
  };
  // The windowed call sets the window's size, and the full-screen call then only chooses how
  // finely to draw in it. The short side of the request becomes the short side of the drawing,
  // capped at the window's own, and the long side follows the window's shape. For 720 x 1600 asked
  // for 900 x 506, the width is 506 and the height 506 * 1600 / 720 = 1124.4, rounded to 1124.
  for (const Case& k : cases) {
    Screen::setResolution(k.windowW, k.windowH, false);
    Screen::setResolution(k.reqW, k.reqH, true);
    EXPECT_EQ(Screen::width(), k.w) << k.windowW << "x" << k.windowH << " asked " << k.reqW << "x" << k.reqH;
    EXPECT_EQ(Screen::height(), k.h) << k.windowW << "x" << k.windowH << " asked " << k.reqW << "x" << k.reqH;
    EXPECT_EQ(Screen::windowWidth(), k.windowW);
    EXPECT_TRUE(Screen::fullScreen());
  }
  // A turn of the device or a resized window: the drawing follows at the same resolution.
  Screen::setResolution(1280, 720, false);
  Screen::setResolution(1280, 720, true);
  Screen::setActualSize(720, 1280, true);
  EXPECT_EQ(Screen::width(), 720);
  EXPECT_EQ(Screen::height(), 1280);
  // The short side stays at 720, and 720 * 2560 / 1080 = 1706.7 rounds to 1707.
  Screen::setActualSize(2560, 1080, true);
  EXPECT_EQ(Screen::width(), 1707);
  EXPECT_EQ(Screen::height(), 720);
  // A windowed request draws at the window's own size again.
  Screen::setResolution(1280, 720, false);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_FALSE(Screen::fullScreen());
}

TEST_F(AssetsTest, ScreenRefusesImpossibleResolutions) {
  Screen::setResolution(900, 506, false);
  EXPECT_EQ(Screen::width(), 900);
  EXPECT_EQ(Screen::height(), 506);
  // A bad pair is refused as a whole: in {1280, -1} the width alone would be fine, yet it must not
  // be taken over. The last pair is one past the largest side allowed.
  for (auto [w, h] : {std::pair{0, 720}, {1280, -1}, {Screen::kMaxSize + 1, 720}}) {
    Screen::setResolution(w, h, true);
    EXPECT_EQ(Screen::width(), 900);
    EXPECT_EQ(Screen::height(), 506);
  }
}

}  // namespace
}  // namespace mp::test
