// Screenshots of the test street for people to look at, by day and at night:
//   street_shots OUTDIR [NAME_PREFIX] [QUALITY]
// writes OUTDIR/<prefix>street_day.png and <prefix>street_night.png at 1280 x 720,
// and <prefix>models_*.png: the model set in rows, from the front-right.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

#include "bench/render/street_scene.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "kits/effects/bloom.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"

// Returns 2 when the output folder is missing from the arguments, and 0 once all images have been
// requested and their frames run.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: street_shots OUTDIR [NAME_PREFIX] [QUALITY]\n");
    return 2;
  }
  std::string dir = argv[1], prefix = argc > 2 ? argv[2] : "";
  // atoi turns text that is not a number into 0, which then selects level 0.
  if (argc > 3) mp::QualitySettings::setQualityLevel(std::atoi(argv[3]));
  for (bool night : {false, true}) {
    // Clears the static settings left by the pass before; a new engine alone would not.
    mp::RenderSettings::reset();
    // Declared before the engine so that it is destroyed after it: the engine holds a pointer to
    // this system.
    mp::Renderer renderer(mp::RendererConfig{true, 1280, 720});
    mp::Engine engine;
    engine.addSystem(&renderer);
    mp::bench::buildStreet(engine, {night, 250});
    std::string path = dir + "/" + prefix + (night ? "street_night.png" : "street_day.png");
    engine.frame(1.0 / 60);
    // A request is served by a later frame, so each one is followed by engine.frame; the frame
    // before it lets the new scene settle first.
    renderer.requestScreenshot(path);
    engine.frame(1.0 / 60);
    // Read before the camera moves, so the count belongs to the view from behind the bus.
    std::printf("%s: %d draw calls\n", path.c_str(), renderer.stats().drawCalls);
    // Ahead of the bus looking back at it: its headlights on the road, the lamps' pools.
    if (auto* cam = mp::Camera::main()) {
      cam->object().setPosition({2.5f, 3.2f, 30});
      // Yaw 180 would look straight back along -Z; the extra 10 degrees aim at the bus. Over the
      // 23.8 m to its headlights the view shifts about 4.2 m, from x 2.5 to -1.7, near the bus at
      // -1.8.
      cam->object().setEulerAngles({8, 190, 0});
      std::string front = dir + "/" + prefix + (night ? "street_night_front.png" : "street_day_front.png");
      renderer.requestScreenshot(front);
      engine.frame(1.0 / 60);
      // The same view with bloom on the camera.
      cam->object().addComponent<mp::Bloom>();
      // Bloom joins the camera after the plain shots are drawn, so those stay free of it.
      renderer.requestScreenshot(dir + "/" + prefix + (night ? "street_night_front_bloom.png" : "street_day_front_bloom.png"));
      engine.frame(1.0 / 60);
    }
  }
  // The model set, a few at a time, so each can be judged.
  const std::vector<std::vector<std::string>> rows = {
      {"bus_body", "truck_cab", "truck_box", "trailer"},
      {"bus_wheel", "truck_wheel", "passenger", "traffic_cone", "coin", "barrier", "fence"},
      {"tree_conifer", "tree_broadleaf", "rock", "cactus", "street_lamp", "bus_stop", "parked_car"},
      {"building_apartment", "building_office", "building_shop", "fuel_station", "finish_arch"}};
  for (size_t row = 0; row < rows.size(); ++row) {
    mp::RenderSettings::reset();
    mp::Renderer renderer(mp::RendererConfig{true, 1280, 720});
    mp::Engine engine;
    engine.addSystem(&renderer);
    mp::bench::prepareStreetAssets();
    auto* sun = engine.createObject("Sun");
    sun->setEulerAngles({45, -30, 0});
    sun->addComponent<mp::Light>()->shadows = mp::LightShadows::Soft;
    float x = 0, span = 0;
    std::vector<std::pair<std::string, float>> placed;
    // Measures the whole row before placing anything, since centring needs the total width. Widths
    // 2 and 4 give centres 1 and 5 and x = 8, last gap included, so the models land at -3 and 1.
    for (auto& name : rows[row]) {
      auto mesh = mp::Assets::load<mp::Mesh>("models/" + name + ".glb");
      float w = mesh->bounds().max.x - mesh->bounds().min.x;
      placed.push_back({name, x + w * 0.5f});
      x += w + 1.0f;
      span = std::max(span, mesh->bounds().max.y);
    }
    for (auto& [name, px] : placed) {
      auto* o = engine.createObject(name);
      o->setPosition({px - x * 0.5f, 0, 0});
      o->setEulerAngles({0, 200, 0});
      auto* r = o->addComponent<mp::MeshRenderer>();
      r->mesh = {"models/" + name + ".glb", mp::Assets::load<mp::Mesh>("models/" + name + ".glb")};
    }
    auto* cam = engine.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->addComponent<mp::Camera>()->clearFlags = mp::CameraClear::SolidColor;
    // The wider need wins: with x = 8 and span = 10 the height asks for 16 and the width for 7.2,
    // so the camera stands 16 away.
    float dist = std::max(x * 0.9f, span * 1.6f);
    // The part that grows with distance roughly cancels the 12 degree downward pitch, keeping the
    // aim near 0.6 of the tallest model's height.
    cam->setPosition({0, span * 0.6f + dist * 0.2f, -dist});
    cam->setEulerAngles({12, 0, 0});
    std::string path = dir + "/" + prefix + "models_" + std::to_string(row) + ".png";
    engine.frame(1.0 / 60);
    renderer.requestScreenshot(path);
    engine.frame(1.0 / 60);
  }
  return 0;
}
