/*
 * Fills an engine with a street long enough to reach a requested number of renderers, and reports
 * how many renderers and lights it placed. buildStreet first makes sure the asset loaders are
 * registered, then sets the static render settings, sun, camera and bus, and finally repeats 40 m
 * blocks along +Z. The bus and the blocks go through Builder, whose running count both ends the
 * block loop and becomes the result. Positions come from block and loop indices with no random
 * numbers, so equal options give the same layout.
 */
#include "bench/render/street_scene.h"

#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture.h"

namespace mp::bench {

namespace {

struct Builder {
  Engine& e;
  // Counts what model, box and light add; the sun is made directly in buildStreet and is not in
  // lights.
  StreetInfo info;

  // With a parent, the position is an offset in the parent's space; without one it is a world
  // position.
  SceneObject* model(const std::string& path, Vec3 at, float yaw = 0, SceneObject* parent = nullptr, Vec3 scale = Vec3(1)) {
    SceneObject* o = e.createObject(path, parent);
    if (parent) o->setLocalPosition(at);
    else o->setPosition(at);
    o->setLocalEulerAngles({0, yaw, 0});
    o->setLocalScale(scale);
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = {path, Assets::load<Mesh>(path)};
    ++info.renderers;
    return o;
  }
  // The size becomes the scale, so the heights used below fit a unit box centred on its origin:
  // the road at y -0.05 and 0.1 high then has its top at y 0.
  SceneObject* box(Vec3 at, Vec3 size, const std::string& material) {
    SceneObject* o = e.createObject("Box");
    o->setPosition(at);
    o->setLocalScale(size);
    auto* r = o->addComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Box;
    r->materials.push_back({material, Assets::load<Material>(material)});
    ++info.renderers;
    return o;
  }
  Light* light(SceneObject* parent, Vec3 at, Vec3 euler, LightType type, Color c, float intensity, float range, float angle = 60) {
    SceneObject* o = e.createObject("Light", parent);
    o->setLocalPosition(at);
    o->setLocalEulerAngles(euler);
    auto* l = o->addComponent<Light>();
    l->type = type;
    l->color = c;
    l->intensity = intensity;
    l->range = range;
    l->spotAngle = angle;
    ++info.lights;
    return l;
  }
};

// Shares its index with kBuildingDepth, so both arrays must keep the same order and length.
const char* kBuildings[] = {"models/building_apartment.glb", "models/building_shop.glb", "models/building_office.glb"};
const float kBuildingDepth[] = {10, 8, 14};

}  // namespace

// Has to run before the first Assets::load here, since it registers the loaders; later calls
// return at once.
void prepareStreetAssets() {
  static bool done = false;
  if (done) return;
  done = true;
  Assets::setContentRoot(MP_CONTENT_DIR);
  Assets::registerLoader<Material>([](const std::string& p) { return Material::load(p); });
  Assets::registerLoader<Texture>([](const std::string& p) { return Texture::load(p); });
  Assets::registerLoader<Mesh>([](const std::string& p) { return Mesh::load(p); });
}

// The render settings written here are static and outlast the engine, so a caller building another
// street resets them first.
StreetInfo buildStreet(Engine& e, const StreetOptions& opt) {
  prepareStreetAssets();
  Builder b{e, {}};
  bool night = opt.night;

  // Sky, ambient, fog and the sun (a dim moon at night).
  auto sky = std::make_shared<Material>(MaterialKind::Skybox);
  sky->setColor("_SkyColor", night ? Color(0.02f, 0.03f, 0.08f, 1) : Color(0.32f, 0.55f, 0.9f, 1));
  sky->setColor("_HorizonColor", night ? Color(0.08f, 0.09f, 0.15f, 1) : Color(0.75f, 0.83f, 0.92f, 1));
  sky->setColor("_GroundColor", night ? Color(0.03f, 0.03f, 0.04f, 1) : Color(0.4f, 0.38f, 0.35f, 1));
  RenderSettings::skybox = sky;
  RenderSettings::ambientLight = night ? Color(0.03f, 0.035f, 0.06f, 1) : Color(0.28f, 0.31f, 0.36f, 1);
  RenderSettings::fog = true;
  // Close to the sky's horizon colour, so distant geometry fades into the sky.
  RenderSettings::fogColor = night ? Color(0.06f, 0.07f, 0.11f, 1) : Color(0.75f, 0.82f, 0.9f, 1);
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogStartDistance = 40;
  RenderSettings::fogEndDistance = 260;
  SceneObject* sunObj = e.createObject("Sun");
  sunObj->setEulerAngles(night ? Vec3(60, -40, 0) : Vec3(55, 25, 0));
  Light* sun = sunObj->addComponent<Light>();
  sun->type = LightType::Directional;
  sun->intensity = night ? 0.12f : 1.15f;
  sun->color = night ? Color(0.6f, 0.7f, 1.0f, 1) : Color(1, 0.96f, 0.88f, 1);
  sun->shadows = LightShadows::Soft;
  RenderSettings::setSun(sun);

  SceneObject* cam = e.createObject("Main Camera");
  cam->setTag("MainCamera");
  auto* c = cam->addComponent<Camera>();
  // Lies beyond the fog's end at 260, so geometry is fully fogged before the far plane cuts it.
  c->farClipPlane = 300;
  c->fieldOfView = 55;
  cam->setPosition({-1.5f, 5.2f, -14});
  cam->setEulerAngles({12, 4, 0});

  // The bus on the road ahead of the camera, headlights on at night.
  SceneObject* bus = b.model("models/bus_body.glb", {-1.8f, 0, 0});
  // A scale of -1 on X mirrors the wheel for the other side. That makes the matrix determinant
  // negative and reverses the triangle winding, which drawing code with face culling must allow
  // for.
  for (float z : {3.9f, -2.6f})
    for (float s : {-1.0f, 1.0f}) b.model("models/bus_wheel.glb", {s * 1.12f, 0.5f, z}, 0, bus, Vec3(s, 1, 1));
  if (night)
    for (float s : {-1.0f, 1.0f}) b.light(bus, {s * 0.95f, 0.85f, 6.2f}, {8, 0, 0}, LightType::Spot, Color(1, 0.95f, 0.85f, 1), 4.0f, 45, 50);

  int block = 0;
  // Tested between blocks, and the fixed part of a block is placed whole, so the total can pass
  // the request. For 250: the bus gives 5, block 0 adds 57 fixed and 150 filler (212), then block
  // 1 adds 65 fixed, coins included, and no filler, ending at 277.
  while (b.info.renderers < opt.objects) {
    float z0 = float(block) * 40.0f - 40.0f;  // the first block reaches behind the camera
    // Ground: road, centre markings, kerbs, pavements.
    b.box({0, -0.05f, z0 + 20}, {12, 0.1f, 40}, "materials/asphalt.json");
    // Dashes of 3 m with 5 m gaps, raised just above the road so the two surfaces don't fight for
    // depth.
    for (int i = 0; i < 5; ++i) b.box({0, 0.005f, z0 + 4 + float(i) * 8}, {0.15f, 0.01f, 3}, "materials/road_marking.json");
    for (float s : {-1.0f, 1.0f}) {
      b.box({s * 6.1f, 0.08f, z0 + 20}, {0.25f, 0.16f, 40}, "materials/kerb.json");
      b.box({s * 8.6f, 0.07f, z0 + 20}, {4.8f, 0.14f, 40}, "materials/pavement.json");
    }
    for (int side = -1; side <= 1; side += 2) {
      float s = float(side);
      // Buildings set back behind the pavement, facing the road.
      for (int k = 0; k < 3; ++k) {
        // Gives 0, 1, 2 on the negative side and 1, 2, 0 on the positive one, so facing plots
        // differ in kind.
        int kind = (block * 3 + k + (side > 0 ? 1 : 0)) % 3;
        float d = kBuildingDepth[kind];
        // Half the depth is added so that fronts line up at 11.5 from the centre line whatever the
        // kind: a depth of 10 puts the centre at 16.5.
        b.model(kBuildings[kind], {s * (11.5f + d * 0.5f), 0, z0 + 6.5f + float(k) * 13.5f}, side < 0 ? 90.0f : -90.0f);
      }
      // Lamps every 20 m, staggered from side to side, arm over the road.
      for (int k = 0; k < 2; ++k) {
        float z = z0 + 5 + float(k) * 20 + (side > 0 ? 10 : 0);
        SceneObject* lamp = b.model("models/street_lamp.glb", {s * 6.6f, 0, z}, side < 0 ? 90.0f : -90.0f);
        // Being a child of the lamp, the light turns with its yaw, so one offset serves both sides
        // of the road.
        if (night) b.light(lamp, {0, 5.7f, 1.45f}, {90, 0, 0}, LightType::Point, Color(1, 0.82f, 0.6f, 1), 6.0f, 18);
      }
      for (int k = 0; k < 4; ++k) b.model(k % 2 ? "models/tree_broadleaf.glb" : "models/tree_conifer.glb", {s * 9.6f, 0.14f, z0 + 2 + float(k) * 10});
      b.model("models/parked_car.glb", {s * 4.6f, 0, z0 + 14 + float(block % 2) * 8}, side > 0 ? 180.0f : 0.0f);
      for (int k = 0; k < 10; ++k) b.model("models/fence.glb", {s * 11.0f, 0.14f, z0 + 1 + float(k) * 2.0f}, 90);
    }
    b.model("models/bus_stop.glb", {8.0f, 0.14f, z0 + 30}, 180);
    for (int k = 0; k < 6; ++k) b.model("models/traffic_cone.glb", {3.2f + float(k % 2) * 0.4f, 0, z0 + 24 + float(k) * 1.5f});
    if (block > 0)  // not in the camera's face
      for (int k = 0; k < 8; ++k) b.model("models/coin.glb", {-1.8f, 1.2f, z0 + 12 + float(k) * 3});
    // Filler clutter up to the block's share: barriers and rocks off the road.
    for (int k = 0; k < 150 && b.info.renderers < opt.objects; ++k)
      b.model(k % 3 ? "models/barrier.glb" : "models/rock.glb", {(k % 2 ? 1.0f : -1.0f) * (26.0f + float(k % 7) * 2.5f), 0,
                                                                   z0 + float(k / 2 % 20) * 2.0f},
              float(k * 37 % 360), nullptr, k % 3 ? Vec3(1) : Vec3(0.6f));
    ++block;
  }
  // At night lights is 2 for the bus plus 4 for each block, so the street of 277 renderers has 10.
  return b.info;
}

}  // namespace mp::bench
