// The menu's pictures: widget shapes, white glyphs the scene tints, flags,
// stickers, steering wheels and cross-promotion banners. All drawn from code so
// they stay sharp and in one palette.

#include <cmath>

#include "tools/uigen/uigen.h"

namespace uigen {

namespace {

// Half a turn in radians, used by steering to space the spokes.
constexpr float kPi = 3.14159265f;
const Rgba kWhite{1, 1, 1, 1};

// Draws a stretchable button or card face in near-white, so that a tint set in the scene still
// reads as that tint. The shadow reaches y = h while the face stops at h - 6, so a 6 pixel strip
// of shadow stays visible below.
std::string widget(int w, int h, float radius) {
  Canvas c(w, h);
  // A soft drop shadow, then the face with a gentle top light.
  c.fill(roundRect(2, 6, float(w) - 4, float(h) - 6, radius), Rgba{0, 0, 0, 0.35f});
  // The shade darkens from top to bottom: for h = 96, the row at y = 48 gives t = 0.5 and a red of
  // 0.93.
  c.fill(roundRect(2, 2, float(w) - 4, float(h) - 8, radius), [h](float, float y) {
    return mix(Rgba{1, 1, 1, 1}, Rgba{0.86f, 0.86f, 0.88f, 1}, y / float(h));
  });
  // A sheen over the upper part, 38% of the height, so about 36 pixels on the 96 pixel button. It
  // must come after the face to show.
  c.fill(roundRect(8, 6, float(w) - 16, float(h) * 0.38f, radius * 0.7f), Rgba{1, 1, 1, 0.22f});
  return c.png();
}

// Icon shapes are laid out in a 128 x 128 box, with y growing downward. Solid white on a
// transparent canvas lets the scene choose the colour.
std::string glyph(const Sdf& s) {
  Canvas c(128, 128);
  c.fill(s, kWhite);
  return c.png();
}

Sdf arrow(bool right) {
  float s = right ? 1.0f : -1.0f;
  // Mirrors an x about the centre line at 64. The tip at 84 stays there for a right arrow and
  // moves to 64 - 20 = 44 for a left one.
  auto x = [s](float v) { return 64 + s * (v - 64); };
  return unite(segment(x(40), 24, x(84), 64, 18), segment(x(84), 64, x(40), 104, 18));
}

std::string coin() {
  Canvas c(128, 128);
  // The dark disc sits 4 pixels lower than the light one painted over it, which leaves a crescent
  // at the bottom as the coin's edge.
  c.fill(circle(64, 66, 56), hex("#B7791F"));
  c.fill(circle(64, 62, 56), hex("#F6C445"));
  c.fill(ring(64, 62, 42, 6), hex("#E0A526"));
  c.fill(star(64, 62, 26, 11, 5), hex("#FFF3C4"));
  return c.png();
}

std::string lock() {
  Canvas c(128, 128);
  c.fill(circle(64, 64, 60), Rgba{0.08f, 0.1f, 0.16f, 0.72f});
  // The cut-out runs from y = 32 to 82, past the outer shape's end at 78, so the shackle is open
  // at the bottom. The body, painted next, covers the ends of its legs.
  c.fill(subtract(roundRect(40, 22, 48, 56, 24), roundRect(50, 32, 28, 50, 14)), kWhite);
  c.fill(roundRect(30, 54, 68, 52, 10), hex("#FCA311"));
  c.fill(unite(circle(64, 74, 8), segment(64, 76, 64, 92, 7)), hex("#3A2A05"));
  return c.png();
}

// The kind is the position of the name in the flags array of addArt; the fifth name, star, lands
// in the default case.
std::string flag(int kind) {
  Canvas c(256, 160);
  // Bands start 10 pixels left of the picture and end 10 pixels right of it, so no softened side
  // edge falls inside the flag.
  auto band = [&](float y0, float y1, Rgba col) { c.fill(roundRect(-10, y0, 276, y1 - y0, 0), col); };
  switch (kind) {
    case 0:  // sunrise: sky bands and a half sun
      band(0, 160, hex("#FF7B54"));
      band(80, 160, hex("#FFB26B"));
      // Clipping at y = 110 keeps the upper half of the sun, and the dark band painted next starts
      // on the same line as the horizon.
      c.fill(intersect(circle(128, 110, 44), roundRect(0, 0, 256, 110, 0)), hex("#FFE66D"));
      band(110, 160, hex("#3D5A80"));
      break;
    case 1:  // ocean: waves
      band(0, 160, hex("#1B4965"));
      for (int i = 0; i < 3; ++i) {
        float y = 50 + float(i) * 34;
        // Centres are 52 apart, twice the ring radius of 26, so the rings link into a chain.
        // Starting at k = -1 and ending at 5 runs the chain past both sides.
        for (int k = -1; k < 6; ++k) c.fill(ring(float(k) * 52 + 26, y, 26, 8), i % 2 ? hex("#62B6CB") : hex("#CAE9FF"));
      }
      break;
    case 2:  // forest: triangle of pines
      band(0, 160, hex("#E9F5DB"));
      c.fill(polygon({{0, 0}, {110, 80}, {0, 160}}), hex("#2D6A4F"));
      band(0, 30, hex("#52B788"));
      band(130, 160, hex("#52B788"));
      c.fill(star(40, 80, 22, 9, 5), hex("#FFE66D"));
      break;
    case 3:  // checker
      // Six columns of 43 make 258, just over the 256 width, and four rows of 40 fill 160 exactly.
      // Edges on whole pixels leave no blended seams between squares.
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
          c.fill(roundRect(float(x) * 43, float(y) * 40, 43, 40, 0), (x + y) % 2 ? hex("#111111") : hex("#F8F9FA"));
      break;
    default:  // star on crimson
      band(0, 160, hex("#C1121F"));
      band(60, 100, hex("#FDF0D5"));
      c.fill(star(128, 80, 48, 20, 5), hex("#003049"));
      break;
  }
  return c.png();
}

// The canvas starts transparent and no case paints a background, so whatever lies behind the
// sticker shows between the shapes.
std::string sticker(int kind) {
  Canvas c(256, 128);
  switch (kind) {
    case 0:  // flames
      // The tips alternate in height: the red ones at y = 10 and 34, the yellow cores at 50 and
      // 70, all standing on y = 120.
      for (int i = 0; i < 5; ++i) {
        float x = 30 + float(i) * 46;
        c.fill(polygon({{x - 26, 120}, {x + 4, 10 + float(i % 2) * 24}, {x + 28, 120}}), hex("#F94144"));
        c.fill(polygon({{x - 12, 120}, {x + 4, 50 + float(i % 2) * 20}, {x + 18, 120}}), hex("#F9C74F"));
      }
      break;
    case 1:  // racing stripes
      // Each stripe is 40 wide with a gap of 20 to the next, and its top edge is moved 70 to the
      // right to give the slant.
      for (int i = 0; i < 3; ++i)
        c.fill(polygon({{float(i) * 60, 128}, {float(i) * 60 + 40, 128}, {float(i) * 60 + 110, 0}, {float(i) * 60 + 70, 0}}),
               i == 1 ? hex("#FFFFFF") : hex("#277DA1"));
      break;
    case 2:  // stars
      for (int i = 0; i < 5; ++i)
        c.fill(star(28 + float(i) * 50, 64 + (i % 2 ? -18.0f : 18.0f), 24, 10, 5), i % 2 ? hex("#F9C74F") : hex("#90BE6D"));
      break;
    default:  // lightning bolt
      // The orange bolt is a slightly smaller copy of the yellow one, so painting it second leaves
      // a yellow outline.
      c.fill(polygon({{10, 70}, {120, 30}, {110, 60}, {246, 50}, {130, 100}, {140, 70}}), hex("#F9C74F"));
      c.fill(polygon({{24, 70}, {110, 42}, {104, 64}, {220, 56}, {134, 90}, {140, 68}}), hex("#F3722C"));
      break;
  }
  return c.png();
}

std::string steering(int kind) {
  Canvas c(256, 256);
  Rgba rim = kind == 0 ? hex("#3A3A3A") : kind == 1 ? hex("#C1121F") : hex("#2B2D42");
  Rgba hub = kind == 2 ? hex("#FCA311") : hex("#8D99AE");
  c.fill(ring(128, 128, 104, 26), rim);
  c.fill(ring(128, 128, 104, 8), Rgba{1, 1, 1, 0.12f});
  int spokes = kind == 0 ? 3 : kind == 1 ? 2 : 4;
  for (int i = 0; i < spokes; ++i) {
    // With y pointing down, the first spoke at a quarter turn points to the bottom. Three spokes
    // then fall at 90, 210 and 330 degrees; the extra quarter turn for kind 1 lays its two spokes
    // flat at 180 and 360.
    float a = kPi / 2 + float(i) * 2 * kPi / float(spokes) + (kind == 1 ? kPi / 2 : 0);
    // Spokes stop 100 from the centre with round ends. The widest reaches 100 + 13 = 113, still
    // inside the rim's outer edge at 117.
    c.fill(segment(128, 128, 128 + std::cos(a) * 100, 128 + std::sin(a) * 100, kind == 1 ? 26 : 20), rim);
  }
  // Painted after the spokes to hide where they meet.
  c.fill(circle(128, 128, kind == 1 ? 34 : 28), hub);
  if (kind == 1) c.fill(roundRect(122, 14, 12, 28, 4), hex("#FFFFFF"));
  return c.png();
}

// Layers go on from back to front, starting with a gradient over the whole canvas that makes the
// banner opaque. Moving a fill changes what covers what.
std::string promo(int kind) {
  Canvas c(512, 256);
  if (kind == 0) {  // a truck on a mountain road at dusk
    c.fill(everywhere(), [](float, float y) { return mix(hex("#F28482"), hex("#84A59D"), y / 256); });
    c.fill(polygon({{0, 200}, {120, 70}, {230, 180}, {330, 60}, {512, 210}, {512, 256}, {0, 256}}), hex("#3D405B"));
    c.fill(roundRect(0, 205, 512, 60, 0), hex("#2F3E46"));
    c.fill(roundRect(0, 226, 512, 6, 0), hex("#F6BD60"));
    c.fill(roundRect(150, 140, 170, 64, 8), hex("#E63946"));
    c.fill(roundRect(320, 158, 62, 46, 8), hex("#F1FAEE"));
    c.fill(roundRect(334, 166, 32, 18, 3), hex("#457B9D"));
    for (float x : {185.0f, 250.0f, 350.0f}) c.fill(circle(x, 210, 18), hex("#1D1D1D"));
  } else {  // harbour cranes over the sea
    c.fill(everywhere(), [](float, float y) { return mix(hex("#48CAE4"), hex("#CAF0F8"), y / 256); });
    c.fill(roundRect(0, 190, 512, 70, 0), hex("#0077B6"));
    for (int i = 0; i < 3; ++i) {
      float x = 90 + float(i) * 150;
      c.fill(roundRect(x, 60, 14, 140, 2), hex("#F77F00"));
      // The jib spans x - 40 to x + 90; the cable hangs at x + 70 and the crate is centred under
      // it, from x + 52 to x + 88.
      c.fill(segment(x - 40, 64, x + 90, 64, 10), hex("#F77F00"));
      c.fill(segment(x + 70, 64, x + 70, 120, 3), hex("#333333"));
      c.fill(roundRect(x + 52, 120, 36, 24, 3), i == 1 ? hex("#D62828") : hex("#FCBF49"));
    }
    c.fill(roundRect(40, 170, 430, 26, 6), hex("#023E8A"));
  }
  return c.png();
}

// The colour changes only with y, so a narrow 64 pixel strip is enough and can be stretched
// sideways without loss.
std::string backdrop() {
  Canvas c(64, 256);
  c.fill(everywhere(), [](float, float y) { return mix(hex("#0B132B"), hex("#1C2541"), y / 256); });
  return c.png();
}

}  // namespace

// These file names are a contract with the scene code, which spells the same names under the same
// folder as plain strings. Rename a picture in both places.
void addArt(Files& out) {
  const std::string d = "textures/menu/";
  out[d + "button.png"] = widget(256, 96, 30);
  out[d + "card.png"] = widget(256, 256, 34);
  out[d + "pill.png"] = widget(256, 72, 36);
  out[d + "circle.png"] = glyph(circle(64, 64, 60));
  out[d + "backdrop.png"] = backdrop();
  out[d + "coin.png"] = coin();
  out[d + "lock.png"] = lock();
  out[d + "icon_play.png"] = glyph(polygon({{38, 22}, {106, 64}, {38, 106}}));
  // The door opening is cut first and the two slats are added afterwards; inside the subtraction
  // they would be cut away as well.
  out[d + "icon_garage.png"] = glyph(unite(subtract(polygon({{12, 56}, {64, 16}, {116, 56}, {116, 112}, {12, 112}}),
                                                      roundRect(30, 60, 68, 56, 4)),
                                             unite(roundRect(36, 66, 56, 8, 2), roundRect(36, 82, 56, 8, 2))));
  out[d + "icon_ad.png"] = glyph(subtract(roundRect(10, 22, 108, 78, 14), polygon({{52, 42}, {82, 61}, {52, 80}})));
  out[d + "icon_left.png"] = glyph(arrow(false));
  out[d + "icon_right.png"] = glyph(arrow(true));
  out[d + "icon_close.png"] = glyph(unite(segment(34, 34, 94, 94, 16), segment(94, 34, 34, 94, 16)));
  out[d + "icon_back.png"] = glyph(unite(arrow(false), segment(50, 64, 110, 64, 16)));
  // The rectangles keep only the part of each ring to the right of x = 84 or 90, which turns full
  // circles around the cone into two sound waves.
  out[d + "icon_speaker.png"] = glyph(unite(polygon({{14, 46}, {40, 46}, {70, 18}, {70, 110}, {40, 82}, {14, 82}}),
                                            unite(intersect(ring(70, 64, 26, 9), roundRect(84, 0, 60, 128, 0)),
                                                  intersect(ring(70, 64, 46, 9), roundRect(90, 0, 60, 128, 0)))));
  out[d + "icon_check.png"] = glyph(unite(segment(26, 66, 54, 94, 16), segment(54, 94, 104, 36, 16)));
  out[d + "icon_arrows.png"] = glyph(unite(polygon({{8, 64}, {44, 34}, {44, 94}}), polygon({{120, 64}, {84, 34}, {84, 94}})));
  out[d + "icon_gyro.png"] = glyph(unite(subtract(polygon({{44, 10}, {104, 26}, {84, 118}, {24, 102}}),
                                                  polygon({{50, 22}, {94, 34}, {80, 100}, {36, 88}})),
                                         intersect(ring(64, 64, 58, 7), roundRect(100, 0, 40, 70, 0))));
  out[d + "icon_wheel.png"] = glyph(unite(ring(64, 64, 46, 14), unite(segment(18, 64, 110, 64, 12), segment(64, 64, 64, 110, 12))));
  out[d + "icon_joystick.png"] = glyph(unite(circle(64, 40, 22), unite(segment(64, 50, 64, 94, 14), roundRect(24, 90, 80, 24, 10))));
  out[d + "icon_horn.png"] = glyph(unite(polygon({{14, 50}, {44, 50}, {108, 18}, {108, 110}, {44, 78}, {14, 78}}),
                                         roundRect(36, 76, 14, 30, 4)));
  // A disc of radius 48 minus one of 36 leaves a 12 pixel dial; the hand and the knob are added
  // after the cut so that they survive it.
  out[d + "icon_timer.png"] = glyph(unite(subtract(circle(64, 70, 48), circle(64, 70, 36)),
                                          unite(segment(64, 70, 64, 44, 10), roundRect(52, 8, 24, 14, 4))));
  const char* flags[] = {"sunrise", "ocean", "forest", "checker", "star"};
  // The index picks the drawing and the name picks the file, so the order here must match the
  // cases in flag. The sticker and steering loops below pair up in the same way.
  for (int i = 0; i < 5; ++i) out[d + "flag_" + flags[i] + ".png"] = flag(i);
  const char* stickers[] = {"flames", "stripes", "stars", "bolt"};
  for (int i = 0; i < 4; ++i) out[d + "sticker_" + stickers[i] + ".png"] = sticker(i);
  const char* wheels[] = {"classic", "sport", "rally"};
  for (int i = 0; i < 3; ++i) out[d + "steering_" + wheels[i] + ".png"] = steering(i);
  out[d + "promo_mountain.png"] = promo(0);
  out[d + "promo_harbour.png"] = promo(1);
}

}  // namespace uigen
