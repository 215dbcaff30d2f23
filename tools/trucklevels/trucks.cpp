// The truck templates: each truck of the description, one of the shipped
// designs (kits/vehicles/designs.h) with its body, lights, sounds and upgrades.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kits/vehicles/designs.h"
#include "tools/common/truck_catalogue.h"

#include "tools/trucklevels/trucklevels.h"

namespace trucklevels {

namespace {

/// The rain that falls about the truck wherever it drives, with its patter; the
/// upgrade loader hides it in the showroom. Drops fall in the world, so the truck
/// drives through them; the emitter, high over the cab, goes along.
Json rainOver(const Materials& m) {
  Json rain = object("Rain", vec(0, 14, -2), vec(90, 0, 0));  // its +Z, the particles' way, points down
  rain["id"] = "rain";
  rain["components"].push_back({{"type", "ParticleSystem"}, {"startLifetime", 1.0}, {"startSpeed", 14}, {"startSize", 0.7},
                                {"endSize", 1.0}, {"startColor", col(0.8, 0.85, 0.95, 0.65)}, {"endColor", col(1, 1, 1, 0.5)},
                                {"emissionRate", 900}, {"shapeAngle", 2}, {"shapeRadius", 16}, {"gravityModifier", 0.6},
                                {"material", m.rain}, {"maxParticles", 1100}, {"randomSeed", 7}});
  rain["components"].push_back({{"type", "AudioSource"}, {"clip", "sounds/rain.json"}, {"loop", true}, {"volume", 0.35},
                                {"spatialBlend", 0}});
  return rain;
}

}  // namespace

/// The night's copy of a truck: it rains by day only (under a clear, starry sky
/// the lit drops would glow like snow).
Json withoutRain(Json truck) {
  Json& root = truck["object"];
  auto& kids = root["children"];
  for (auto it = kids.begin(); it != kids.end(); ++it)
    if (it->value("id", "") == "rain") {
      kids.erase(it);
      break;
    }
  for (auto& c : root["components"])
    if (c["type"] == "UpgradeLoader") c.erase("rain");
  return truck;
}

/// The truck's colliders, wheels and parts, in its own axes: +Z forward, ground at y = -1.05.
Json truckTemplate(Out& out, const Materials& m, const TruckSpec& t) {
  const bool drivetrain = t.drive == "drivetrain";
  const mp::vehicles::TruckDesign design = mp::vehicles::truckDesign(t.file);
  const mp::vehicles::VehicleDesign& d = design.vehicle;
  if (design.kit == drivetrain)
    throw std::runtime_error("truck \"" + t.file + "\": the list says drive \"" + t.drive + "\", its design in kits/vehicles/designs.h the other");
  std::string paint = material(out, "paint_" + t.file, {{"kind", "lit"}, {"color", col(t.r, t.g, t.b)}});
  Json root = object(t.name);
  root["id"] = "truck";
  root["tag"] = "Player";
  // The body's smooth steel (0.25) lets a crate it pushes slide off the bumper as it turns.
  root["components"].push_back({{"type", "Rigidbody"}, {"mass", f3(d.mass)}, {"angularDrag", f3(d.angularDrag)}, {"interpolate", true},
                                {"friction", 0.25}, {"automaticInertiaTensor", false}, {"inertiaTensor", vec(d.inertia)},
                                {"dragArea", f3(d.dragArea)}});
  root["components"].push_back({{"type", "BoxCollider"}, {"size", vec(d.bodySize)}, {"center", vec(d.bodyCenter)}});
  root["components"].push_back({{"type", "AudioSource"}, {"playOnAwake", false}, {"loop", true}, {"volume", 0.8}, {"spatialBlend", 0.6},
                   {"minDistance", 6}});

  // Body: the shared cab-and-chassis model (its origin on the ground) in the truck's paint, and the back.
  constexpr double kGround = -1.05, kModelZ = -0.4;
  Json body = modelPart("Cab Model", "truck_cab", vec(0, kGround, kModelZ));
  body["components"][0]["materials"] = Json::array({paint});
  add(root, body);
  // The back: the shared models that fit the cab (box body, stake-sided flatbed with its load
  // inside, tipper, tank), their first material the truck's paint.
  const std::map<std::string, std::string> backs = {
      {"flatbed", "truck_flatbed"}, {"tipper", "truck_tipper"}, {"box", "truck_box"}, {"tank", "truck_tank"}};
  auto model = backs.find(t.back);
  if (model == backs.end()) throw std::runtime_error("truck \"" + t.name + "\": no back called \"" + t.back + "\"");
  Json back = modelPart("Back Model", model->second, vec(0, kGround, kModelZ));
  if (t.back != "box") back["components"][0]["materials"] = Json::array({paint});
  add(root, back);
  // Exhaust stack behind the cab, smoking at its top.
  add(root, meshPart("Exhaust", "Cylinder", m.exhaust, vec(1.3, 2.2, 1.75), vec(0.18, 1.4, 0.18)));
  Json smoke = object("Exhaust Smoke", vec(1.3, 3.7, 1.75), vec(-90, 0, 0));
  smoke["id"] = "smoke";
  smoke["components"].push_back({{"type", "ParticleSystem"}, {"startLifetime", 1.6}, {"startSpeed", 1.8}, {"startSize", 0.35},
                                 {"endSize", 3.0}, {"startColor", col(0.25, 0.25, 0.25, 0.7)}, {"endColor", col(1, 1, 1, 0)},
                                 {"emissionRate", 14}, {"shapeAngle", 12}, {"gravityModifier", -0.03},
                                 {"emissionEnabled", false}, {"material", m.smoke}, {"maxParticles", 80}});
  add(root, smoke);
  Json dust = object("Road Dust", vec(0, -0.8, -4.2), vec(-160, 0, 0));
  dust["id"] = "dust";
  dust["components"].push_back({{"type", "ParticleSystem"}, {"startLifetime", 1.4}, {"startSpeed", 3}, {"startSize", 0.8},
                                {"endSize", 4}, {"startColor", col(0.7, 0.6, 0.45, 0.6)}, {"endColor", col(1, 1, 1, 0)},
                                {"emissionRate", 30}, {"shapeAngle", 35}, {"shapeRadius", 1.0},
                                {"emissionEnabled", false}, {"material", m.dust}, {"maxParticles", 120}});
  add(root, dust);

  // Lights: headlights (a group the drive switches at night) and brake lights.
  Json heads = object("Headlights");
  heads["id"] = "headlights";
  heads["active"] = false;
  for (int s : {-1, 1}) {
    Json beam = object(s < 0 ? "Beam L" : "Beam R", vec(0.95 * s, 0.35, 4.7), vec(9, 0, 0));
    beam["components"].push_back({{"type", "Light"}, {"lightType", "Spot"}, {"range", 48}, {"spotAngle", 75}, {"intensity", 9},
                                  {"color", col(1, 0.95, 0.8)}});
    add(heads, beam);
  }
  add(root, heads);
  Json backLights = Json::array();
  for (int s : {-1, 1}) {
    std::string id = s < 0 ? "brakeL" : "brakeR";
    add(root, meshPart(s < 0 ? "Tail Lamp L" : "Tail Lamp R", "Box", m.brakeLight, vec(1.0 * s, 0.0, -4.78), vec(0.4, 0.22, 0.06)));
    Json glow = object(s < 0 ? "Brake Light L" : "Brake Light R", vec(1.0 * s, 0.0, -5.0));
    glow["id"] = id;
    glow["components"].push_back({{"type", "Light"}, {"lightType", "Point"}, {"range", 6}, {"intensity", 0}, {"color", col(1, 0.1, 0.05)}});
    add(root, glow);
    backLights.push_back(refTo(id));
  }

  // Wheels: physics wheels on their own objects, models beside them (the drive puts each model on its wheel).
  struct W {
    const char* name;
    double x, z;
    size_t axle;
  };
  // The design's axles sit on the model's wheel centres: (+-1.05, 0.52) at z 3.6, -1.6 and -2.9 of the model.
  const size_t axles = t.wheels == 6 ? 3 : 2;
  if (d.axles.size() != axles)
    throw std::runtime_error("truck \"" + t.file + "\": " + std::to_string(t.wheels) + " wheels in the list, " +
                             std::to_string(d.axles.size()) + " axles in its design");
  const char* names[3][2] = {{"FL", "FR"}, {"RL", "RR"}, {"RL2", "RR2"}};
  std::vector<W> wheels;
  for (size_t a = 0; a < axles; ++a)
    for (size_t side = 0; side < 2; ++side) wheels.push_back({names[a][side], double(d.axles[a].x[side]), double(d.axles[a].z), a});
  Json wcRefs = Json::array(), wtRefs = Json::array();
  for (size_t i = 0; i < wheels.size(); ++i) {
    const W& w = wheels[i];
    const mp::vehicles::AxleDesign& axle = d.axles[w.axle];
    std::string id = std::string("wc") + w.name, mid = std::string("wm") + w.name;
    Json wc = object(std::string("Wheel ") + w.name, vec(w.x, double(d.hardPointY), w.z));
    wc["id"] = id;
    Json collider = {{"type", "WheelCollider"}};
    for (const mp::vehicles::WheelField& f : d.wheelFields(w.axle)) collider[f.name] = f3(f.value);
    collider["abs"] = d.tyre.abs;
    // Each axle's left wheel carries the anti-roll bar to its right partner.
    if (i % 2 == 0 && axle.antiRoll > 0) {
      collider["antiRollWheel"] = refTo(std::string("wc") + wheels[i + 1].name);
      collider["antiRollStiffness"] = f3(axle.antiRoll);
    }
    wc["components"].push_back(collider);
    add(root, wc);
    // The drive poses this object every step: it draws the wheel itself, with no children to carry along.
    Json model = modelPart(std::string("Wheel Model ") + w.name, "truck_wheel", vec(w.x, -0.53, w.z), nullptr, vec(w.x < 0 ? -1 : 1, 1, 1));
    model["id"] = mid;
    add(root, model);
    wcRefs.push_back(refTo(id));
    wtRefs.push_back(refTo(mid));
  }
  Json steering = object("Steering Wheel", vec(-0.6, 1.6, 3.9));
  steering["id"] = "steeringWheel";
  add(steering, modelPart("Rim", "truck_steering_wheel", vec(0, 0, 0), vec(70, 0, 0)));
  add(root, steering);

  if (drivetrain) {
    const mp::vehicles::DrivetrainDrive& g = design.drivetrain;
    Json four = Json::array({wcRefs[0], wcRefs[1], wcRefs[2], wcRefs[3]});
    Json fourT = Json::array({wtRefs[0], wtRefs[1], wtRefs[2], wtRefs[3]});
    Json c = {{"type", "TruckController"},
              {"canControl", true},
              {"Wheel_Colliders", four},
              {"Wheel_Transforms", fourT},
              {"MaxSpeed", f3(g.maxSpeedMph)},
              {"numberOfGears", g.numberOfGears},
              {"GearShiftDelay", 0.3},
              {"backLights", backLights},
              {"frontLight", refTo("headlights")},
              {"backLightMaterial", m.brakeLight},
              {"SteeringWheelTransform", refTo("steeringWheel")},
              {"motorPower", f3(g.motorPower)},
              {"brakePower", f3(g.brakePower)},
              {"maxSteer", f3(g.maxSteer)},
              {"minSteer", f3(g.minSteer)},
              {"CentreOfMass", vec(d.centerOfMass)},
              {"smoke", refTo("smoke")},
              {"roadParticle", refTo("dust")},
              {"gearRatio", floats(g.gearRatio)}};
    if (t.wheels == 6) {
      c["extra_Rear_Left_WC"] = wcRefs[4];
      c["extra_Rear_Right_WC"] = wcRefs[5];
      c["extra_Rear_Left_T"] = wtRefs[4];
      c["extra_Rear_Right_T"] = wtRefs[5];
    }
    root["components"].push_back(c);
    root["components"].push_back({{"type", "TruckAudio"}, {"EngineSound", "sounds/engine_loop.json"}, {"gearShiftClip", "sounds/gear_shift.json"},
                     {"gearVolume", 0.7}, {"PitchMin", 0.8}, {"PitchMax", 2.2}, {"crashSound", refTo("crash")}});
  } else {
    Json steered = Json::array({wcRefs[0], wcRefs[1]}), driven = Json::array(), models = Json::array();
    for (size_t i = 2; i < wcRefs.size(); ++i) driven.push_back(wcRefs[i]);
    for (auto& r : wtRefs) models.push_back(r);
    const mp::vehicles::KitDrive& k = design.kitDrive;
    root["components"].push_back({{"type", "KitController"}, {"steeredWheels", steered}, {"drivenWheels", driven}, {"wheelModels", models},
                     {"enginePower", f3(k.enginePower)}, {"fullPowerSpeed", f3(k.fullPowerSpeedKmh)},
                     {"footBrakePower", f3(k.footBrakePower)}, {"handbrakePower", f3(k.handbrakePower)},
                     {"topSpeed", f3(k.topSpeedKmh)}, {"maxSteerAngle", f3(k.maxSteerAngle)},
                     {"steerAtTopSpeed", f3(k.steerAtTopSpeed)}, {"centerOfMass", vec(d.centerOfMass)}});
    root["components"].push_back({{"type", "KitTruckEffects"}, {"engineClip", "sounds/engine_loop.json"}, {"shiftClip", "sounds/gear_shift.json"},
                     {"gears", 5}, {"brakeLights", backLights}, {"brakeLightMaterial", m.brakeLight}, {"exhaust", refTo("smoke")},
                     {"dust", refTo("dust")}});
    root["components"].push_back({{"type", "TruckLights"}, {"frontLight", refTo("headlights")}});
  }
  add(root, rainOver(m));
  // Upgrade levels 0..7 (the menu's maxUpgradeLevel), chosen in the truck menus: each engine step adds
  // about 6-7% power (the design's levels), each speed step a little top speed, each fuel step stretches the time between fuel ticks.
  Json fuelTable = {0.3, 0.34, 0.38, 0.43, 0.48, 0.54, 0.6, 0.68};
  // The showroom's figures: the drivetrain's top speed is in mph and its power is per driven
  // wheel before the first gear's ratio; the kit's in km/h and for the whole truck.
  if (drivetrain) {
    double firstGear = 1;
    for (auto& c : root["components"])
      if (c["type"] == "TruckController") firstGear = c["gearRatio"][0].get<double>();
    root["components"].push_back({{"type", "UpgradeLoader"}, {"enginePower", floats(design.drivetrain.motorPowerLevels)},
                                  {"maxSpeed", floats(design.drivetrain.maxSpeedLevels)}, {"fuelUpgrade", fuelTable}, {"rain", refTo("rain")},
                                  {"kmhPerSpeedUnit", 1.609344}, {"wheelTorquePerPower", round3(2 * firstGear)}});
  } else {
    root["components"].push_back({{"type", "UpgradeLoader"}, {"enginePower", floats(design.kitDrive.enginePowerLevels)},
                                  {"maxSpeed", floats(design.kitDrive.topSpeedLevels)}, {"fuelUpgrade", fuelTable},
                                  {"rain", refTo("rain")}});
  }
  // On its side, the truck is set back on the road after a few seconds.
  root["components"].push_back({{"type", "TruckRighting"}, {"delay", 3}});
  // The menu's swatches, in their order: the truck's own colour stays on its material until painted.
  Json colors = Json::array();
  for (const tools::trucks::Rgb& p : tools::trucks::kPaints) colors.push_back(col(p.r, p.g, p.b));
  root["components"].push_back({{"type", "ColorLoader"}, {"Colors", colors}, {"mat", paint}, {"CarID", std::to_string(t.index)}});
  Json crash = object("Crash Sound");
  crash["id"] = "crash";
  crash["components"].push_back({{"type", "AudioSource"}, {"clip", "sounds/crash.json"}, {"playOnAwake", false}, {"volume", 0.9}});
  if (drivetrain) add(root, crash);
  return Json{{"object", root}};
}

}  // namespace trucklevels
