// The day and night scenes ("MainLevel", "MainLevelNight"), the sprites, and
// generate(): the whole description into files.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/trucklevels/trucklevels.h"

namespace trucklevels {

// Builds the day or night scene as one list of objects, and generate drives the whole run: check,
// materials, trucks, sprites, sound, then both scenes. The parts of a scene find each other by id
// strings through refTo, often before the object with that id is added, so renaming an id means
// changing each place that names it. level and hud supply the driving levels and the canvas, whose
// ids the controls and the item manager point to. Day and night take the same path and differ in
// light, fog, ambience, truck templates and the day's shafts and glare.
Json scene(const Materials& m, const Json& desc, const std::vector<std::string>& truckFiles, Out& out, bool night) {
  Json objects = Json::array();
  Json settings = object("Render Settings");
  // Night fog closes in sooner: it runs from 30 to 170 metres, against 90 to 420 by day. The sun
  // is named by id here and added just after.
  settings["components"].push_back({{"type", "SceneRenderSettings"}, {"skybox", night ? m.skyNight : m.skyDay},
                                    {"ambientLight", night ? col(0.06, 0.07, 0.12) : col(0.42, 0.45, 0.5)},
                                    {"fog", true}, {"fogColor", night ? col(0.02, 0.03, 0.06) : col(0.72, 0.8, 0.9)},
                                    {"fogMode", "Linear"}, {"fogStartDistance", night ? 30 : 90}, {"fogEndDistance", night ? 170 : 420},
                                    {"sun", refTo("sun")}});
  objects.push_back(settings);
  // The null position leaves that key out of the object, as only the rotation matters to a
  // directional light. Night keeps the same object and id, turned and dimmed to 0.16.
  Json sun = object("Sun", nullptr, night ? vec(35, 150, 0) : vec(48, -35, 0));
  sun["id"] = "sun";
  sun["components"].push_back({{"type", "Light"}, {"lightType", "Directional"}, {"intensity", night ? 0.16 : 1.15},
                               {"color", night ? col(0.55, 0.62, 0.95) : col(1, 0.96, 0.88)}, {"shadows", "Soft"}});
  objects.push_back(sun);

  // Makes one of the three views; `chase` is the component that sets how it follows the truck.
  // Only the main one starts enabled, and it alone gets the culling distances, the audio listener
  // and the level settings template, so the scene has one listener from these cameras.
  auto cam = [&](const std::string& name, const std::string& id, bool main, Json chase, double nearPlane = 0.3) {
    Json o = object(name, vec(0, 5, -160));
    o["id"] = id;
    o["tag"] = "MainCamera";
    o["components"].push_back({{"type", "Camera"}, {"fieldOfView", main ? 58 : 62}, {"nearClipPlane", nearPlane},
                               {"farClipPlane", 1000}, {"clearFlags", "Skybox"}, {"enabled", main}});
    if (main) {
      // The layer numbers are the constants the level parts put on their objects; a part moved to
      // another layer is culled by that layer's distance, and what has no entry here by the
      // default of 900.
      o["components"].push_back({{"type", "CameraCulling"}, {"defaultDistance", 900},
                                 {"LayerID1", kTreeLayer}, {"LayerDistance1", kTreeCull},
                                 {"LayerID2", kRockLayer}, {"LayerDistance2", kRockCull},
                                 {"LayerID3", kMarshLayer}, {"LayerDistance3", kMarshCull},
                                 {"LayerID4", kPickupLayer}, {"LayerDistance4", kPickupCull}});
      o["components"].push_back({{"type", "AudioListener"}});
    }
    o["components"].push_back(chase);
    o["components"].push_back({{"type", "Bloom"}, {"enabled", false}});
    o["components"].push_back({{"type", "EffectLoader"}});
    if (main) o["children"] = Json::array({{{"template", "templates/settings/level_settings.json"}}});
    return o;
  };
  objects.push_back(cam("Main Camera", "chaseCam", true,
                        {{"type", "LevelFollowCamera"}, {"distance", 11}, {"height", 4.6}, {"lookAhead", 5}, {"lookHeight", 1.4}}));
  // The driver's eye: behind the steering wheel (x -0.6, z 3.9), level with the middle of the
  // windscreen; the near plane close, so the dashboard and pillars are not cut away.
  objects.push_back(cam("Cab Camera", "cabCam", false, {{"type", "CabCamera"}, {"seat", vec(-0.6, 2.0, 3.3)}, {"pitch", 4}}, 0.05));
  objects.push_back(cam("High Camera", "highCam", false,
                        {{"type", "ChaseCamera"}, {"distance", 22}, {"height", 14}, {"lookAhead", 8}, {"lookHeight", 0},
                         {"followRate", 4}, {"headingRate", 2}}));
  Json cams = object("Camera Switch");
  // These ids must match the ones passed to cam above.
  cams["components"].push_back({{"type", "CameraSwitch"}, {"cameras", {refTo("chaseCam"), refTo("cabCam"), refTo("highCam")}}});
  objects.push_back(cams);
  if (!night) {
    // The HUD's camera button calls this id by day only, so the object and that binding must
    // depend on the same `night` flag.
    objects.push_back({{"template", "templates/settings/light_shafts.json"}, {"id", "lightShafts"}, {"position", vec(24, 2, -105)}});
    // A glare low over the far end of the routes, which all run north: the driver
    // meets it ahead, and its renderer rests while no camera sees it.
    Json glare = object("Sun Glare", vec(30, 70, 330), nullptr, vec(45, 45, 45));
    glare["components"].push_back({{"type", "MeshRenderer"}, {"primitive", "Sphere"}, {"materials", {"materials/settings/lens_flare.json"}},
                                   {"castShadows", false}, {"receiveShadows", false}});
    glare["components"].push_back({{"type", "CenterLensFlare"}});
    objects.push_back(glare);
  }

  Json controls = object("Controls");
  controls["id"] = "controls";
  // The HUD's buttons call Horn, Pause, TruckInput and InputSystem by type on the id "controls",
  // so these components must stay together on this object. The references run the other way too,
  // to panels and texts that hud creates.
  controls["components"] = Json::array({
      {{"type", "AudioSource"}, {"playOnAwake", false}, {"volume", 0.9}},
      {{"type", "Horn"}, {"hornClip", "sounds/horn.json"}, {"airBrakeClip", "sounds/air_brake.json"}},
      {{"type", "Pause"}, {"PauseMenu", refTo("pausePanel")}, {"ScoreText", refTo("pauseScore")}},
      {{"type", "TruckInput"}},
      {{"type", "InputSystem"}, {"controllType", "Keyboard"}, {"autoSwitch", false}, {"reverseImage", refTo("reverseButton")},
       {"reverseOffSprite", "textures/truck/reverse_off.png"}, {"reverseOnSprite", "textures/truck/reverse_on.png"},
       {"steeringWheel", refTo("steeringWheelUi")}, {"sWheel", refTo("wheelPanel")}, {"arrowKeys", refTo("arrowKeys")},
       {"mobileControlls", refTo("touchControls")}, {"keyboardHints", refTo("keyHints")}},
  });
  objects.push_back(controls);

  Json manager = object("Item Manager");
  // Despite their names, finishMenu and FinishMenuText lead to the out-of-fuel panel and its
  // score; the panel for a completed route is opened by the level's finish trigger.
  manager["components"].push_back({{"type", "ItemManager"}, {"ScoreText", refTo("scoreText")}, {"FinishMenuText", refTo("fuelOutScore")},
                                   {"FuelSlider", refTo("fuelGauge")}, {"FuelText", refTo("fuelText")}, {"Alarm", refTo("alarm")},
                                   {"finishMenu", refTo("fuelOutPanel")}, {"timerText", refTo("clockText")},
                                   {"bestTime", refTo("bestTime")}, {"currentTime", refTo("currentTime")},
                                   {"starsText", refTo("finishStars")}});
  Json alarm = object("Alarm");
  alarm["id"] = "alarm";
  alarm["components"].push_back({{"type", "AudioSource"}, {"clip", "sounds/coin.json"}, {"playOnAwake", false}});
  add(manager, alarm);
  Json coinSound = object("Coin Sound");
  // The coins and fuel cans of the levels name this source by id for their pickup sound, so it
  // sits outside the levels.
  coinSound["id"] = "coinSound";
  coinSound["components"].push_back({{"type", "AudioSource"}, {"clip", "sounds/coin.json"}, {"playOnAwake", false}});
  add(manager, coinSound);
  Json ambient = object("Ambience");
  ambient["components"].push_back({{"type", "AudioSource"}, {"clip", night ? "sounds/wind.json" : "sounds/birds.json"}, {"loop", true},
                                   {"volume", 0.35}});
  add(manager, ambient);
  objects.push_back(manager);

  Json demo = object("Demo Driver");
  demo["components"].push_back({{"type", "TruckDemoDriver"}});
  objects.push_back(demo);

  Json chooser = object("Levels");
  Json levels = Json::array();
  int i = 0;
  // The position in the description is the level's identity: the first gets the id "level0", which
  // level puts on its root, and files such as terrain_0. Reordering the levels therefore renames
  // their files.
  for (auto& design : desc["levels"]) {
    levels.push_back(refTo("level" + std::to_string(i)));
    add(chooser, level(m, design, i, truckFiles, out));
    ++i;
  }
  // Added after the loop because the component takes a copy of the list; earlier it would hold no
  // levels.
  chooser["components"].push_back({{"type", "LevelLoader"}, {"Levels", levels}});
  objects.push_back(chooser);
  objects.push_back(hud(night));
  return Json{{"objects", objects}};
}

// Draws the pictures pixel by pixel as 8-bit RGBA, rows one after another, at the paths the
// materials and the input system name.
void sprites(Out& out) {
  auto square = [&](const std::string& rel, uint8_t r, uint8_t g, uint8_t b) {
    const int n = 32;
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // A white frame three pixels wide: columns and rows 0 to 2 and 29 to 31, leaving 26 by 26
        // for the colour.
        bool edge = x < 3 || y < 3 || x >= n - 3 || y >= n - 3;
        uint8_t* p = &px[(size_t(y) * n + size_t(x)) * 4];
        p[0] = edge ? 255 : r;
        p[1] = edge ? 255 : g;
        p[2] = edge ? 255 : b;
        p[3] = 230;
      }
    out.png(rel, n, n, 4, px, kPngCompression);
  };
  // A soft round puff for smoke and dust: white, alpha falling off from the
  // centre as a bell, with no flat top and no rim, so overlapping puffs blend
  // into a plume rather than rings.
  const int n = 128;
  std::vector<uint8_t> puff(size_t(n) * n * 4);
  // The bell's value at radius 1, about 0.018. Taking it off and dividing by the rest keeps the
  // centre at 1 and brings alpha to exactly 0 at that radius; halfway out it is about 91 of 255.
  // Beyond it, in the corners, the result is negative and is held at 0.
  const double floorA = std::exp(-4.0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Pixel centres mapped to -1..1: the first column gives -0.996 and the last 0.996, so the
      // puff is symmetrical.
      double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
      double a = std::max(0.0, (std::exp(-4.0 * (dx * dx + dy * dy)) - floorA) / (1 - floorA));
      uint8_t* p = &puff[(size_t(y) * n + size_t(x)) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(255 * a));
    }
  out.png("textures/truck/puff.png", n, n, 4, puff, kPngCompression);
  // A raindrop's streak: a thin upright line, fading at both ends, in a square billboard.
  const int r = 32;
  // Starts fully transparent, since the loop touches only the two middle columns, 15 and 16.
  std::vector<uint8_t> streak(size_t(r) * r * 4, 0);
  for (int y = 0; y < r; ++y)
    for (int x = r / 2 - 1; x <= r / 2; ++x) {
      // Half a sine over the height: alpha is 13 in the first and last rows and 255 in the middle.
      double t = (y + 0.5) / r;
      uint8_t* p = &streak[(size_t(y) * r + size_t(x)) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(255 * std::sin(kPi * t)));
    }
  out.png("textures/truck/rain_streak.png", r, r, 4, streak, kPngCompression);
  square("textures/truck/reverse_off.png", 60, 60, 70);
  square("textures/truck/reverse_on.png", 230, 120, 20);
}


// The check comes first and throws, so a refused description stops before any file is produced.
// Materials precede the trucks that name them, and the trucks precede the scenes, which need the
// template paths.
void generate(const Json& desc, Out& out) {
  checkDescription(desc);
  Materials m = writeMaterials(out);
  std::vector<std::string> truckFiles, nightTruckFiles;
  for (auto& t : desc.at("trucks")) {
    auto paint = t.at("paint");
    // The index is the count of trucks so far, read before this one is added: the first is 0. It
    // ends up as the template's "CarID", so the order of the list matters.
    TruckSpec design{t.at("name"), t.at("file"), t.at("drive"), t.at("back"), paint[0], paint[1], paint[2], t.value("wheels", 4),
                     int(truckFiles.size())};
    std::string rel = "templates/truck/" + design.file + ".json";
    Json truck = truckTemplate(out, m, design);
    out.json(rel, truck);
    truckFiles.push_back(rel);
    std::string night = "templates/truck/night/" + design.file + ".json";
    // Works on a copy, taking out both the rain object and the upgrade loader's reference to it,
    // so that nothing points to a missing id.
    out.json(night, withoutRain(truck));
    nightTruckFiles.push_back(night);
  }
  sprites(out);
  // The rain's patter: hiss above, a fluttering band of drops on the cab.
  out.json("sounds/rain.json",
           Json{{"duration", 3.0}, {"loop", true}, {"loopCrossfade", 0.5}, {"volume", 0.7},
                {"layers", {{{"wave", "noise"}, {"seed", 41}, {"volume", 0.7}, {"filter", {{"type", "highpass"}, {"cutoff", 1800}, {"resonance", 0.7}}}},
                            {{"wave", "noise"}, {"seed", 42}, {"volume", 0.35},
                             {"filter", {{"type", "bandpass"}, {"cutoff", 5000}, {"resonance", 1.5}}},
                             {"tremolo", {{"rate", 7}, {"depth", 0.5}}}}}}});
  out.json("scenes/MainLevel.json", scene(m, desc, truckFiles, out, false));
  // The night scene shares the day's level files; what it would write again is dropped.
  Out shared(tools::JsonLayout::ValueArraysInline);
  // level is not told that it is night and draws its scatter from the description's seed, so the
  // level files it names here are the ones the day scene has already written.
  out.json("scenes/MainLevelNight.json", scene(m, desc, nightTruckFiles, shared, true));
}

}  // namespace trucklevels
