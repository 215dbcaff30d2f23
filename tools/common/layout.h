#pragma once
// Rectangles of the UI canvases the content tools lay out: the RectTransform
// component (anchors as fractions of the parent, the pivot as a fraction of
// the rectangle, position and size in canvas units).

#include <nlohmann/json.hpp>

namespace tools {

/// A RectTransform component with every field given.
inline nlohmann::ordered_json rect(nlohmann::ordered_json anchorMin, nlohmann::ordered_json anchorMax, nlohmann::ordered_json pivot,
                                   nlohmann::ordered_json pos, nlohmann::ordered_json size) {
  return {{"type", "RectTransform"},      {"anchorMin", std::move(anchorMin)}, {"anchorMax", std::move(anchorMax)},
          {"pivot", std::move(pivot)},    {"anchoredPosition", std::move(pos)}, {"sizeDelta", std::move(size)}};
}

/// A `w` x `h` rectangle anchored at one point (ax, ay) of its parent, its pivot
/// at (px, py) of itself placed (x, y) from that point.
inline nlohmann::ordered_json rectAt(double ax, double ay, double x, double y, double w, double h, double px, double py) {
  return rect({ax, ay}, {ax, ay}, {px, py}, {x, y}, {w, h});
}
/// As above with the pivot at the same fractions as the anchor: (0, 1) pins the top left corner.
inline nlohmann::ordered_json rectAt(double ax, double ay, double x, double y, double w, double h) {
  return rectAt(ax, ay, x, y, w, h, ax, ay);
}

/// The PortraitPlacement component: the rectangle `rt` (from rect or rectAt) used
/// while the screen is taller than wide, drawn `scale` times larger; a grid
/// takes `columns` there (-1: as in landscape).
inline nlohmann::ordered_json portraitPlacement(nlohmann::ordered_json rt, double scale = 1, int columns = -1) {
  rt["type"] = "PortraitPlacement";
  if (scale != 1) rt["scale"] = scale;
  if (columns >= 0) rt["gridColumns"] = columns;
  return rt;
}

/// Adds that component to the object `o`.
inline void addPortrait(nlohmann::ordered_json& o, nlohmann::ordered_json rt, double scale = 1, int columns = -1) {
  o["components"].push_back(portraitPlacement(std::move(rt), scale, columns));
}

/// Upright the canvas is still 1280 units wide: what is drawn this much larger
/// there shows at touch size on a 720-pixel-wide phone.
constexpr double kPortraitScale = 1.6;

}  // namespace tools
