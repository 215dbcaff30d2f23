// The truck levels' materials, written once and shared by the levels and the trucks.

#include <string>

#include "tools/trucklevels/trucklevels.h"

namespace trucklevels {

// Puts each material's JSON under materials/truck and hands back its path; the paths, not the
// bodies, are what levels and trucks carry. writeMaterials gathers them in one Materials, and
// generate runs it before it builds a truck or a level, since both read those fields. A truck
// template calls material again for its own paint. The name alone decides the file: "road_line"
// becomes materials/truck/road_line.json, so two calls with one name would aim at the same file.
std::string material(Out& out, const std::string& name, Json body) {
  std::string rel = "materials/truck/" + name + ".json";
  out.json(rel, body);
  return rel;
}


// Fills the fields one by one; the order matters only where one field copies another. A field
// added to Materials needs its line here, or the parts drawn with it get no path.
Materials writeMaterials(Out& out) {
  Materials m;
  // Plain surfaces need just a colour, and col adds the alpha of 1. Materials that glow spell out
  // their body instead, with an emission colour and an "_Intensity".
  auto lit = [](double r, double g, double b) { return Json{{"kind", "lit"}, {"color", col(r, g, b)}}; };
  m.asphalt = material(out, "asphalt", lit(0.2, 0.2, 0.22));
  m.dirt = material(out, "dirt", lit(0.46, 0.36, 0.24));
  m.roadLine = material(out, "road_line", lit(0.92, 0.9, 0.82));
  m.grass = material(out, "grass", lit(0.33, 0.5, 0.24));
  // Night shares the day's grass file, so no second one is written and a new colour for grass
  // shows in both scenes.
  m.grassNight = m.grass;
  m.trunk = material(out, "trunk", lit(0.36, 0.25, 0.16));
  m.leaves = material(out, "leaves", lit(0.16, 0.4, 0.16));
  m.leavesDark = material(out, "leaves_dark", lit(0.1, 0.3, 0.14));
  m.rock = material(out, "rock", lit(0.5, 0.49, 0.46));
  m.fence = material(out, "fence", lit(0.55, 0.42, 0.28));
  m.mud = material(out, "mud", lit(0.22, 0.16, 0.1));
  m.reed = material(out, "reed", lit(0.4, 0.48, 0.2));
  m.crate = material(out, "crate", lit(0.62, 0.44, 0.22));
  m.zone = material(out, "zone", {{"kind", "lit"}, {"color", col(0.95, 0.75, 0.1)},
                                  {"colors", {{"_EmissionColor", col(0.95, 0.75, 0.1)}}}, {"floats", {{"_Intensity", 0.3}}}});
  m.coin = material(out, "coin", {{"kind", "lit"}, {"color", col(1, 0.8, 0.15)},
                                  {"colors", {{"_EmissionColor", col(1, 0.75, 0.1)}}}, {"floats", {{"_Intensity", 0.5}}}});
  m.fuelCan = material(out, "fuel_can", {{"kind", "lit"}, {"color", col(0.85, 0.1, 0.08)},
                                         {"colors", {{"_EmissionColor", col(0.9, 0.1, 0.05)}}}, {"floats", {{"_Intensity", 0.3}}}});
  m.stationRoof = material(out, "station_roof", lit(0.9, 0.9, 0.88));
  m.stationPost = material(out, "station_post", lit(0.8, 0.15, 0.1));
  m.stationSign = material(out, "station_sign", {{"kind", "lit"}, {"color", col(0.1, 0.5, 0.2)},
                                                 {"colors", {{"_EmissionColor", col(0.2, 0.8, 0.3)}}}, {"floats", {{"_Intensity", 0.6}}}});
  m.pump = material(out, "pump", lit(0.85, 0.12, 0.1));
  m.checkerBlack = material(out, "checker_black", lit(0.05, 0.05, 0.05));
  m.checkerWhite = material(out, "checker_white", lit(0.95, 0.95, 0.95));
  m.archRed = material(out, "arch_red", lit(0.8, 0.1, 0.1));
  m.chassis = material(out, "chassis", lit(0.12, 0.12, 0.13));
  m.glass = material(out, "glass", {{"kind", "lit"}, {"color", col(0.18, 0.25, 0.32)}});
  m.tyre = material(out, "tyre", lit(0.06, 0.06, 0.06));
  m.rim = material(out, "rim", lit(0.7, 0.7, 0.72));
  m.chrome = material(out, "chrome", lit(0.8, 0.8, 0.82));
  m.tank = material(out, "tank", lit(0.78, 0.8, 0.82));
  m.tarp = material(out, "tarp", lit(0.85, 0.85, 0.8));
  // The strongest glow of the set: the signs, pickups and zone lines stay between 0.3 and 0.6.
  m.headlight = material(out, "headlight", {{"kind", "lit"}, {"color", col(1, 1, 0.9)},
                                            {"colors", {{"_EmissionColor", col(1, 1, 0.85)}}}, {"floats", {{"_Intensity", 1.2}}}});
  // The brake lights glow by "_Intensity", which the drive switches.
  m.brakeLight = material(out, "brake_light", {{"kind", "lit"}, {"color", col(0.45, 0.02, 0.02)},
                                               {"colors", {{"_EmissionColor", col(1, 0.05, 0.03)}}}, {"floats", {{"_Intensity", 0}}}});
  // Copies the path, so it has to come after chrome is set above; no file of its own is written.
  m.exhaust = m.chrome;
  // Smoke and dust share one white picture whose shape lies in its alpha, and differ by the colour
  // given here. sprites writes that picture, so the path must be the same in both places.
  m.smoke = material(out, "smoke", {{"kind", "particle"}, {"color", col(0.3, 0.3, 0.3, 0.55)}, {"mainTexture", "textures/truck/puff.png"}});
  m.dust = material(out, "dust", {{"kind", "particle"}, {"color", col(0.62, 0.52, 0.38, 0.35)}, {"mainTexture", "textures/truck/puff.png"}});
  m.warnSign = material(out, "warn_sign", {{"kind", "lit"}, {"color", col(1, 0.78, 0.08)},
                                           {"colors", {{"_EmissionColor", col(1, 0.7, 0.05)}}}, {"floats", {{"_Intensity", 0.35}}}});
  m.rain = material(out, "rain", {{"kind", "particle"}, {"color", col(0.78, 0.84, 0.95, 0.6)}, {"mainTexture", "textures/truck/rain_streak.png"}});
  // scene chooses between this sky and skyNight for its render settings.
  m.skyDay = material(out, "sky_day", {{"kind", "skybox"}, {"color", col(0.36, 0.58, 0.9)},
                                       {"colors", {{"_SkyColor", col(0.3, 0.52, 0.88)}, {"_HorizonColor", col(0.78, 0.86, 0.94)},
                                                   {"_GroundColor", col(0.4, 0.42, 0.36)}}}});
  m.skyNight = material(out, "sky_night", {{"kind", "skybox"}, {"color", col(0.02, 0.03, 0.08)},
                                           {"colors", {{"_SkyColor", col(0.01, 0.02, 0.07)}, {"_HorizonColor", col(0.08, 0.1, 0.2)},
                                                       {"_GroundColor", col(0.02, 0.02, 0.03)}}}});
  return m;
}

}  // namespace trucklevels
