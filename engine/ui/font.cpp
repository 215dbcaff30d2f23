/*
 * Loads a TrueType file, rasterises its characters into one atlas per pixel size on demand, and
 * measures and lays out text from the atlas metrics. Requested sizes are rounded and clamped to an
 * atlas size, so results are scaled back by the ratio of the two. Layout decodes UTF-8 to code
 * points, breaks them into lines, then emits a quad per visible glyph. Measuring and layout share
 * the atlas map and the scratch strings, so even a measurement can build one atlas and drop
 * another.
 */
#include "engine/ui/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/core/input_file.h"
#include "engine/core/log.h"

namespace mp {

namespace {
constexpr int kFirstChar = 32;
constexpr int kCharCount = 224;  ///< 32..255: ASCII and Latin-1
constexpr size_t kMaxAtlases = 16;

// Turns UTF-8 into code points. A byte that cannot start a sequence, or a sequence cut off by the
// end of the text, gives one '?' and skips a single byte, so decoding picks up again at the next
// byte.
void decode(std::string_view s, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > s.size()) {
      out.push_back(U'?');
      ++i;
      continue;
    }
    // The mask strips the length bits of the lead byte: for C3 A9, n is 2 and the mask 0x1F,
    // leaving 3; the next byte adds 0x29, giving 0xE9.
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    out.push_back(cp);
    i += size_t(n);
  }
}
}  // namespace

struct Font::Info {
  stbtt_fontinfo info;
};

struct Font::Atlas {
  int pixels = 0;
  float ascent = 0, descent = 0, gap = 0;  ///< pixels
  std::vector<stbtt_packedchar> chars;
  std::shared_ptr<Texture> texture;
  uint64_t lastUse = 0;  ///< Font::uses_ when last asked for
};

Font::~Font() = default;

std::shared_ptr<Font> Font::load(const std::string& path) {
  std::string bytes;
  try {
    bytes = readInputFile(path);
  } catch (const InputFileError& e) {
    throw std::runtime_error("font \"" + path + "\": " + e.what());
  }
  std::shared_ptr<Font> f(new Font());
  // stb_truetype keeps a pointer into these bytes instead of copying them, so data_ must stay
  // unchanged for as long as info_ is used.
  f->data_.assign(bytes.begin(), bytes.end());
  f->info_ = std::make_unique<Info>();
  int offset = stbtt_GetFontOffsetForIndex(f->data_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f->info_->info, f->data_.data(), offset))
    throw std::runtime_error("font \"" + path + "\": not a TrueType font");
  return f;
}

const std::shared_ptr<Font>& Font::defaultFont() {
  // The static runs the load once, so a failure is remembered as a null font and not tried again.
  static std::shared_ptr<Font> f = [] {
    try {
      return load(kDefaultPath);
    } catch (std::exception& e) {
      Log::warnf("{}; text is not drawn (install fonts-dejavu-core)", e.what());
      return std::shared_ptr<Font>();
    }
  }();
  return f;
}

Font::Atlas& Font::atlas(int pixels) {
  pixels = std::clamp(pixels, kMinSize, kMaxSize);
  // Counted before the lookup, so the atlas returned by this call holds the highest lastUse and is
  // the last candidate for eviction.
  ++uses_;
  if (auto it = atlases_.find(pixels); it != atlases_.end()) {
    it->second->lastUse = uses_;
    return *it->second;
  }
  // The least recently used size goes: dropping by size instead made a screen
  // that needs a few sizes once others filled the map rasterise them every frame.
  if (atlases_.size() >= kMaxAtlases)
    atlases_.erase(std::min_element(atlases_.begin(), atlases_.end(), [](const auto& a, const auto& b) {
      return a.second->lastUse < b.second->lastUse;
    }));
  auto a = std::make_unique<Atlas>();
  a->pixels = pixels;
  a->lastUse = uses_;
  // Scales by the em square, as STBTT_POINT_SIZE does in the packing below, so the vertical
  // metrics and the glyphs agree.
  float scale = stbtt_ScaleForMappingEmToPixels(&info_->info, float(pixels));
  int asc, desc, gap;
  stbtt_GetFontVMetrics(&info_->info, &asc, &desc, &gap);
  a->ascent = float(asc) * scale;
  a->descent = float(desc) * scale;
  a->gap = float(gap) * scale;
  a->chars.resize(kCharCount);
  // Smallest square that holds the range; grow until it fits.
  for (int side = 128; side <= 4096; side *= 2) {
    std::vector<unsigned char> bitmap(size_t(side) * size_t(side));
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, bitmap.data(), side, side, 0, 1, nullptr)) break;
    int ok = stbtt_PackFontRange(&pc, data_.data(), 0, STBTT_POINT_SIZE(float(pixels)), kFirstChar, kCharCount,
                                 a->chars.data());
    stbtt_PackEnd(&pc);
    // The range did not fit, so the next side is tried with a new bitmap; the packer fills chars
    // again from the start.
    if (!ok) continue;
    // Alpha only: a quarter of the memory of RGBA, on the CPU and the GPU alike
    // (a large size's atlas is 2048 texels square).
    a->texture = std::make_shared<Texture>(side, side, TextureFormat::Alpha8);
    auto& px = a->texture->pixels();
    for (int y = 0; y < side; ++y)  // the atlas is top-down; textures are bottom-up
      std::memcpy(&px[size_t(side - 1 - y) * size_t(side)], &bitmap[size_t(y) * size_t(side)], size_t(side));
    a->texture->markChanged();
    a->texture->wrap = TextureWrap::Clamp;
    break;
  }
  // If no side could hold the range, the atlas still gets a texture, so layout can read its width
  // and height without a null check.
  if (!a->texture) a->texture = Texture::white();
  // The map owns atlases through pointers, so the returned reference stays valid while other sizes
  // are added, until this one is evicted.
  return *atlases_.emplace(pixels, std::move(a)).first->second;
}

float Font::lineHeight(float size) {
  Atlas& a = atlas(int(std::lround(size)));
  // Descent is negative below the baseline, so subtracting it adds its depth: ascent 12, descent
  // -3 and gap 0 give 15.
  return (a.ascent - a.descent + a.gap) * size / float(a.pixels);
}

float Font::measure(std::string_view utf8, float size) {
  Atlas& a = atlas(int(std::lround(size)));
  float w = 0;
  decode(utf8, text_);
  for (char32_t c : text_) {
    // Characters outside the atlas range count as '?'. That includes a newline, so text must be
    // split into lines before measuring.
    int i = (c >= char32_t(kFirstChar) && c < char32_t(kFirstChar + kCharCount)) ? int(c) - kFirstChar : '?' - kFirstChar;
    w += a.chars[size_t(i)].xadvance;
  }
  return w * size / float(a.pixels);
}

TextLayout Font::layout(std::string_view utf8, float size, const Rect& box, TextAnchor anchor, bool wrap,
                        float lineSpacing, float pixelsPerUnit) {
  TextLayout out;
  layout(out, utf8, size, box, anchor, wrap, lineSpacing, pixelsPerUnit);
  return out;
}

void Font::layout(TextLayout& out, std::string_view utf8, float size, const Rect& box, TextAnchor anchor, bool wrap,
                  float lineSpacing, float pixelsPerUnit) {
  out.glyphs.clear();
  out.size = Vec2(0);
  out.atlas.reset();
  if (size <= 0) {
    out.lines.clear();
    return;
  }
  // Rasterises at screen resolution: size 20 at 2 pixels per unit uses the 40 pixel atlas, and k
  // below is then 0.5.
  Atlas& a = atlas(int(std::lround(size * std::max(pixelsPerUnit, 0.01f))));
  // Sharing the texture keeps it alive for this layout even if its atlas is evicted later.
  out.atlas = a.texture;
  const float k = size / float(a.pixels);  // atlas pixels to layout units
  auto index = [](char32_t c) {
    return (c >= char32_t(kFirstChar) && c < char32_t(kFirstChar + kCharCount)) ? int(c) - kFirstChar : '?' - kFirstChar;
  };
  auto advance = [&](char32_t c) { return a.chars[size_t(index(c))].xadvance * k; };

  // Break into lines of code points (kept strings are reused, so their capacity stays).
  size_t lineCount = 0;
  auto endLine = [&](const std::u32string& l) {
    if (lineCount == lines_.size()) lines_.emplace_back();
    lines_[lineCount++].assign(l);
  };
  decode(utf8, text_);
  std::u32string& line = line_;
  line.clear();
  float lineW = 0;
  size_t lastSpace = std::u32string::npos;
  for (char32_t c : text_) {
    if (c == U'\n') {
      endLine(line);
      line.clear();
      lineW = 0;
      lastSpace = std::u32string::npos;
      continue;
    }
    float adv = advance(c);
    // Spaces may hang past the edge and never start a wrap. The empty check lets every line take
    // at least one character, however narrow the box.
    if (wrap && !line.empty() && lineW + adv > box.width && c != U' ') {
      if (lastSpace != std::u32string::npos) {
        // Breaks at the last space, which is dropped: "ab cd" has lastSpace 2, so "ab" ends the
        // line and "cd" starts the next.
        rest_.assign(line, lastSpace + 1);
        line.resize(lastSpace);
        endLine(line);
        line.assign(rest_);
      } else {
        endLine(line);
        line.clear();
      }
      lastSpace = std::u32string::npos;
      lineW = 0;
      // The carried part of the word already takes up room, so its width is summed again.
      for (char32_t r : line) lineW += advance(r);
    }
    if (c == U' ') lastSpace = line.size();
    line.push_back(c);
    lineW += adv;
  }
  // The last line is added even when empty, so empty text still has one line and its height.
  endLine(line);

  float lh = (a.ascent - a.descent + a.gap) * k * lineSpacing;
  float total = lh * float(lineCount);
  int col = int(anchor) % 3, row = int(anchor) / 3;
  // y points up, so top is the block's upper edge: centring 40 units of text in a box from 0 to
  // 100 puts it at 70.
  float top = row == 0 ? box.y + box.height : row == 1 ? box.y + (box.height + total) * 0.5f : box.y + total;
  float baseline = top - a.ascent * k;
  out.lines.resize(lineCount);
  for (size_t li = 0; li < lineCount; ++li) {
    const std::u32string& l = lines_[li];
    float w = 0;
    for (char32_t c : l) w += advance(c);
    out.size.x = std::max(out.size.x, w);
    float x = col == 0 ? box.x : col == 1 ? box.x + (box.width - w) * 0.5f : box.x + box.width - w;
    float px = 0, py = 0;
    for (char32_t c : l) {
      stbtt_aligned_quad q;
      // Advances px along the line, in atlas pixels, for blank glyphs too; the test below only
      // keeps them from producing quads.
      stbtt_GetPackedQuad(a.chars.data(), a.texture->width(), a.texture->height(), index(c), &px, &py, &q, 0);
      if (q.x1 > q.x0 && q.y1 > q.y0)
        out.glyphs.push_back({Rect(x + q.x0 * k, baseline - q.y1 * k, (q.x1 - q.x0) * k, (q.y1 - q.y0) * k),
                              Vec4(q.s0, 1 - q.t1, q.s1, 1 - q.t0)});
    }
    std::string& s = out.lines[li];
    s.clear();
    for (char32_t c : l) {  // back to UTF-8 for callers that inspect lines
      if (c < 0x80) s.push_back(char(c));
      else if (c < 0x800) { s.push_back(char(0xC0 | (c >> 6))); s.push_back(char(0x80 | (c & 0x3F))); }
      else if (c < 0x10000) { s.push_back(char(0xE0 | (c >> 12))); s.push_back(char(0x80 | ((c >> 6) & 0x3F))); s.push_back(char(0x80 | (c & 0x3F))); }
      else { s.push_back(char(0xF0 | (c >> 18))); s.push_back(char(0x80 | ((c >> 12) & 0x3F))); s.push_back(char(0x80 | ((c >> 6) & 0x3F))); s.push_back(char(0x80 | (c & 0x3F))); }
    }
    baseline -= lh;
  }
  out.size.y = total;
}

}  // namespace mp
