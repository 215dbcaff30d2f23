// The materials the bus levels share, written once: the palette every part
// of a level draws with, and the surface textures they use.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/levelgen/levelgen.h"

namespace levelgen {

// Builds the JSON definitions of the materials and returns their file paths, which is how the rest
// of the tool refers to a material. The helpers for each kind assemble an ordered object and
// finish in `material`, which derives the path from the name and hands the definition to the
// shared output. Two materials given one name would therefore claim one path. `makePalette` drives
// it all, generating the surface textures and keeping each returned path in a `Palette`.
std::string material(tools::Output& out, const std::string& name, const ordered& def) {
  std::string path = "materials/bus/" + name + ".json";
  out.json(path, def);
  return path;
}
// Without a texture the mainTexture key is left out altogether, not written as an empty string.
std::string lit(tools::Output& out, const std::string& name, V3 c, const std::string& texture) {
  ordered m;
  m["kind"] = "lit";
  m["color"] = col(c.x, c.y, c.z);
  if (!texture.empty()) m["mainTexture"] = texture;
  return material(out, name, m);
}
std::string unlitMat(tools::Output& out, const std::string& name, V3 c) {
  ordered m;
  m["kind"] = "unlit";
  m["color"] = col(c.x, c.y, c.z);
  return material(out, name, m);
}
// One colour serves as both the base and the emission colour, so the two can't drift apart; the
// strength goes in separately as a float and isn't clamped here, so brake_light is written with
// 2.0.
std::string glow(tools::Output& out, const std::string& name, V3 c, double intensity) {
  ordered m;
  m["kind"] = "lit";
  m["color"] = col(c.x, c.y, c.z);
  // The doubled braces matter: the JSON library reads a list of pairs that start with a string as
  // an object, here one with a single key.
  m["colors"] = {{"_EmissionColor", col(c.x, c.y, c.z)}};
  m["floats"] = {{"_Intensity", intensity}};
  return material(out, name, m);
}
// Alpha travels inside the colour, so god_ray at 0.5 gets a four-number colour, while an alpha of
// 1 would give three. The softEdges key appears only when it is asked for.
std::string clear(tools::Output& out, const std::string& name, V3 c, double a, bool softEdges) {
  ordered m;
  m["kind"] = "transparent";
  m["color"] = col(c.x, c.y, c.z, a);
  if (softEdges) m["softEdges"] = true;
  return material(out, name, m);
}
std::string sky(tools::Output& out, const std::string& name, V3 top, V3 horizon, V3 ground) {
  ordered m;
  m["kind"] = "skybox";
  m["colors"] = {{"_SkyColor", col(top.x, top.y, top.z)},
                 {"_HorizonColor", col(horizon.x, horizon.y, horizon.z)},
                 {"_GroundColor", col(ground.x, ground.y, ground.z)}};
  return material(out, name, m);
}

// Sets every field of `Palette`; a field added there without a line here stays empty, and the
// compiler won't complain. Texture paths are typed once where the texture is made and again where
// a material uses it, so both spellings must change together.
Palette makePalette(tools::Output& out) {
  Palette pal;
  // The last number here is the seed, fixed so that reruns give the same pixels.
  noiseTexture(out, "textures/bus/asphalt.png", {0.34, 0.34, 0.36}, 0.35, 11);
  noiseTexture(out, "textures/bus/grass.png", {0.3, 0.52, 0.22}, 0.5, 12);
  noiseTexture(out, "textures/bus/sand.png", {0.86, 0.72, 0.5}, 0.22, 13, 4);
  noiseTexture(out, "textures/bus/track.png", {0.62, 0.5, 0.36}, 0.4, 14);
  paversTexture(out, "textures/bus/pavers.png");
  // Walls and frames pair up by index, and the loop's 5 must match the length of both arrays.
  const V3 walls[] = {{0.78, 0.72, 0.62}, {0.62, 0.36, 0.3}, {0.85, 0.84, 0.8}, {0.55, 0.6, 0.66}, {0.74, 0.6, 0.42}};
  const V3 frames[] = {{0.45, 0.4, 0.35}, {0.88, 0.85, 0.8}, {0.3, 0.32, 0.36}, {0.9, 0.9, 0.9}, {0.4, 0.28, 0.2}};
  for (int i = 0; i < 5; ++i) {
    std::string tex = "textures/bus/facade_" + std::to_string(i) + ".png";
    // Seeds run from 20 to 24, apart from the 11 to 15 used by the ground textures. For i = 3,
    // facade_3 takes the fourth wall, the fourth frame and seed 23.
    facadeTexture(out, tex, walls[i], frames[i], uint64_t(20 + i));
    pal.facades.push_back(lit(out, "facade_" + std::to_string(i), {1, 1, 1}, tex));
  }
  pal.asphalt = lit(out, "asphalt", {1, 1, 1}, "textures/bus/asphalt.png");
  pal.grass = lit(out, "grass", {1, 1, 1}, "textures/bus/grass.png");
  pal.sand = lit(out, "sand", {1, 1, 1}, "textures/bus/sand.png");
  pal.track = lit(out, "track", {1, 1, 1}, "textures/bus/track.png");
  pal.pavement = lit(out, "pavement", {1, 1, 1}, "textures/bus/pavers.png");
  // Shares the sand texture but carries its own colour, where the plain sand material uses white.
  pal.dune = lit(out, "dune", {0.9, 0.76, 0.54}, "textures/bus/sand.png");
  pal.dirt = lit(out, "dirt", {0.5, 0.38, 0.26});
  // Off-road ground, tiled so that it holds up at the wheels: the meadow every
  // 4 m over a terrain's 200 m, the trail every 6 m along its length.
  trailTexture(out, "textures/bus/trail.png", 15);
  {
    // Assembled by hand because `lit` has no parameter for tiling.
    ordered m;
    m["kind"] = "lit";
    m["color"] = col(1, 1, 1);
    m["mainTexture"] = "textures/bus/grass.png";
    // 200 m / 4 m = 50 repeats each way; a terrain of another size would need another number to
    // keep the 4 m.
    m["tiling"] = ordered::array({50, 50});
    pal.meadow = material(out, "meadow", m);
  }
  pal.trail = lit(out, "trail", {1, 1, 1}, "textures/bus/trail.png");
  pal.lane = unlitMat(out, "lane_white", {0.92, 0.92, 0.88});
  pal.laneYellow = unlitMat(out, "lane_yellow", {0.95, 0.78, 0.15});
  pal.bayLine = unlitMat(out, "bay_line", {0.97, 0.97, 0.95});
  pal.kerb = lit(out, "kerb", {0.7, 0.7, 0.68});
  pal.roof = lit(out, "roof", {0.32, 0.31, 0.3});
  pal.glass = lit(out, "bus_glass", {0.12, 0.17, 0.22});
  pal.tyre = lit(out, "tyre", {0.08, 0.08, 0.09});
  pal.hub = lit(out, "hub", {0.72, 0.73, 0.76});
  pal.chrome = lit(out, "chrome", {0.8, 0.8, 0.82});
  // A file's name may differ from its field's, as here and for bus_glass or lamp_pole. Code that
  // goes through the palette follows a renamed file by itself; anything that spells out the path
  // does not.
  pal.cone = lit(out, "cone_orange", {0.98, 0.42, 0.05});
  pal.white = lit(out, "white", {0.93, 0.93, 0.93});
  pal.red = lit(out, "red", {0.8, 0.1, 0.08});
  pal.black = lit(out, "black", {0.07, 0.07, 0.08});
  pal.barrierRed = lit(out, "barrier_red", {0.85, 0.12, 0.1});
  pal.coin = glow(out, "coin_gold", {1.0, 0.78, 0.15}, 0.45);
  pal.trunk = lit(out, "trunk", {0.4, 0.27, 0.16});
  pal.leaves = lit(out, "leaves", {0.22, 0.5, 0.18});
  pal.leavesDark = lit(out, "leaves_dark", {0.14, 0.36, 0.14});
  pal.cactus = lit(out, "cactus", {0.28, 0.5, 0.25});
  pal.rock = lit(out, "rock", {0.55, 0.5, 0.46});
  pal.pole = lit(out, "lamp_pole", {0.25, 0.27, 0.3});
  pal.lampGlow = glow(out, "lamp_glow", {1.0, 0.92, 0.7}, 1.2);
  pal.skin = lit(out, "skin", {0.86, 0.66, 0.5});
  // A column of light that fades out upwards and at its sides, never a bar standing in the sky.
  pal.godRay = clear(out, "god_ray", {1.0, 0.85, 0.2}, 0.5, true);
  pal.arrow = glow(out, "guide_arrow", {0.2, 0.95, 0.35}, 0.9);
  pal.mud = lit(out, "mud", {0.28, 0.2, 0.13});
  pal.flag = lit(out, "flag_default", {0.85, 0.1, 0.1});
  pal.sticker = lit(out, "sticker_default", {0.95, 0.95, 0.95});
  pal.headlight = glow(out, "headlight", {1, 0.97, 0.85}, 1.5);
  pal.brakeLight = glow(out, "brake_light", {1, 0.08, 0.05}, 2.0);
  pal.reverseLight = glow(out, "reverse_light", {1, 1, 1}, 1.5);
  pal.seat = lit(out, "seat", {0.2, 0.25, 0.5});
  pal.shelter = lit(out, "shelter", {0.2, 0.4, 0.6});
  pal.signBlue = glow(out, "sign_blue", {0.1, 0.35, 0.8}, 0.3);
  pal.signText = glow(out, "sign_orange", {1.0, 0.6, 0.1}, 0.8);
  pal.wood = lit(out, "wood", {0.55, 0.4, 0.25});
  pal.hay = lit(out, "hay", {0.85, 0.72, 0.35});
  pal.cloud = lit(out, "cloud", {0.97, 0.97, 1.0});
  {
    // Also assembled by hand, since none of the helpers writes the particle kind.
    ordered m;
    m["kind"] = "particle";
    m["color"] = col(1, 0.9, 0.3);
    m["additive"] = true;
    pal.particles = material(out, "confetti", m);
  }
  const V3 cars[] = {{0.75, 0.1, 0.1}, {0.15, 0.3, 0.7}, {0.9, 0.9, 0.9}, {0.2, 0.2, 0.22}, {0.2, 0.55, 0.35}};
  // Position in the vector equals the number in the file name, so reordering the colours repaints
  // existing files instead of renaming them.
  for (int i = 0; i < 5; ++i) pal.carPaints.push_back(lit(out, "car_paint_" + std::to_string(i), cars[i]));
  const V3 shirts[] = {{0.85, 0.2, 0.2}, {0.2, 0.5, 0.85}, {0.95, 0.8, 0.2}, {0.3, 0.7, 0.4}};
  for (int i = 0; i < 4; ++i) pal.shirts.push_back(lit(out, "shirt_" + std::to_string(i), shirts[i]));
  // Braced lists are evaluated left to right, so trousers_0 is written before trousers_1.
  pal.trousers = {lit(out, "trousers_0", {0.15, 0.18, 0.3}), lit(out, "trousers_1", {0.3, 0.25, 0.2})};
  pal.skyDay = sky(out, "sky_day", {0.25, 0.5, 0.9}, {0.75, 0.85, 0.95}, {0.4, 0.42, 0.4});
  pal.skyDesert = sky(out, "sky_desert", {0.3, 0.55, 0.88}, {0.95, 0.85, 0.7}, {0.7, 0.6, 0.45});
  pal.skyNight = sky(out, "sky_night", {0.01, 0.02, 0.06}, {0.06, 0.08, 0.16}, {0.02, 0.02, 0.03});
  return pal;
}

}  // namespace levelgen
