#pragma once
// A TrueType font (DejaVu Sans unless content names another) and text layout.
// Glyph atlases (Latin-1, per pixel size) are built on the CPU, so layout and
// measuring work headless; drawing uploads the atlas on first use.
// Sizes are clamped to kMinSize..kMaxSize pixels.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "engine/ui/rect.h"
#include "engine/ui/text_anchor.h"

namespace mp {

struct GlyphQuad {
  Rect rect;  ///< in the layout box's space, y up
  Vec4 uv;    ///< u0, v0, u1, v1 in the atlas
};

struct TextLayout {
  std::vector<GlyphQuad> glyphs;
  std::vector<std::string> lines;
  Vec2 size{0};  ///< widest line and total height, layout units
  std::shared_ptr<Texture> atlas;
};

class Font {
 public:
  static constexpr int kMinSize = 4;
  static constexpr int kMaxSize = 200;
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  ~Font();
  /// Loads a TrueType file; throws std::runtime_error naming the file.
  static std::shared_ptr<Font> load(const std::string& path);
  /// The default font; nullptr (with one warning) when its file is missing.
  static const std::shared_ptr<Font>& defaultFont();

  /// Lays `utf8` out in `box` at `size` units. `pixelsPerUnit` is the screen
  /// pixels per unit (canvas scale), so glyphs come from an atlas of that
  /// resolution. Lines break at '\n' and, with `wrap`, between words that would
  /// pass the box width (a word longer than the box breaks between letters).
  TextLayout layout(std::string_view utf8, float size, const Rect& box, TextAnchor anchor, bool wrap,
                    float lineSpacing = 1, float pixelsPerUnit = 1);
  /// The same into `out`, reusing its lists: laying the same text out every frame allocates nothing.
  void layout(TextLayout& out, std::string_view utf8, float size, const Rect& box, TextAnchor anchor, bool wrap,
              float lineSpacing = 1, float pixelsPerUnit = 1);
  /// Width of one line of text at `size`, layout units.
  float measure(std::string_view utf8, float size);
  /// Distance between baselines at `size`.
  float lineHeight(float size);

 private:
  struct Atlas;
  Font() = default;
  Atlas& atlas(int pixels);
  std::vector<unsigned char> data_;
  struct Info;
  std::unique_ptr<Info> info_;
  std::map<int, std::unique_ptr<Atlas>> atlases_;
  uint64_t uses_ = 0;  ///< atlas requests so far, for dropping the least recently used
  // Layout scratch kept between calls.
  std::u32string text_, line_, rest_;
  std::vector<std::u32string> lines_;
};

}  // namespace mp
