// The bus templates (templates/bus/Bus1..4.json): one shipped design
// (kits/vehicles/designs.h) in the garage's paints, its models fitted to its
// collider and wheel colliders.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kits/vehicles/designs.h"

#include "tools/levelgen/levelgen.h"

namespace levelgen {

namespace {

/// Rounded to the tool's precision: float designs write as the same short numbers.
double f3(float v) { return r3(double(v)); }
ordered vecOf(mp::Vec3 v) { return vec(V3{v.x, v.y, v.z}); }

/// The bus's wheel colliders from its design: front pair steered, rear pair driven.
ordered busWheel(const mp::vehicles::VehicleDesign& d, size_t axle) {
  ordered w = {{"type", "WheelCollider"}};
  for (const mp::vehicles::WheelField& f : d.wheelFields(axle)) w[f.name] = f3(f.value);
  w["abs"] = d.tyre.abs;
  return w;
}

}  // namespace

void makeBus(tools::Output& out, const Palette& pal, const BusSpec& b, int index) {
  const mp::vehicles::BusDesign design = mp::vehicles::busDesign();
  const mp::vehicles::VehicleDesign& d = design.vehicle;
  const mp::vehicles::BusDrive& drive = design.drive;
  std::string paint = lit(out, "bus_paint_" + std::to_string(index), b.paint);
  ordered o = object(b.name);
  o["tag"] = "Player";
  comp(o, {{"type", "Rigidbody"}, {"mass", f3(d.mass)}, {"angularDrag", f3(d.angularDrag)}, {"interpolate", true},
           {"automaticCenterOfMass", false}, {"centerOfMass", vecOf(d.centerOfMass)},
           {"automaticInertiaTensor", false}, {"inertiaTensor", vecOf(d.inertia)}, {"dragArea", f3(d.dragArea)}});
  ordered car = {{"type", "CarController"}};
  car["motorTorque"] = f3(drive.motorTorque);
  car["maxPowerKw"] = f3(drive.maxPowerKw);
  car["brakeTorque"] = f3(drive.brakeTorque);
  car["handbrakeTorque"] = f3(drive.handbrakeTorque);
  car["maxSteerAngle"] = f3(drive.maxSteerAngle);
  car["highSpeedSteerFactor"] = f3(drive.highSpeedSteerFactor);
  car["steerRate"] = f3(drive.steerRate);
  car["topSpeedKmh"] = f3(drive.topSpeedKmh);
  car["reverseSpeedKmh"] = f3(drive.reverseSpeedKmh);
  ordered colliders = ordered::array(), meshes = ordered::array();
  for (int i = 0; i < 4; ++i) {
    colliders.push_back(idRef("wheel" + std::to_string(i)));
    meshes.push_back(idRef("wheelmesh" + std::to_string(i)));
  }
  car["wheelColliders"] = colliders;
  car["wheelMeshes"] = meshes;
  car["engineSound"] = idRef("bus");
  car["brakeLights"] = ordered::array({idRef("brakeL"), idRef("brakeR")});
  car["reverseLights"] = ordered::array({idRef("reverse")});
  car["headLights"] = ordered::array({idRef("beams")});
  comp(o, car);
  comp(o, {{"type", "AudioSource"}, {"clip", "sounds/engine_loop.json"}, {"loop", true}, {"volume", 0.45},
           {"playOnAwake", true}});
  o["id"] = "bus";

  ordered& hull = kid(o, object("Body Collider"));
  hull["tag"] = "Player";
  comp(hull, boxCollider({d.bodySize.x, d.bodySize.y, d.bodySize.z}, {d.bodyCenter.x, d.bodyCenter.y, d.bodyCenter.z}));

  // The garage's bus model, fitted to the body collider (2.5 x 2.75 x 11 from 0.475 up): the model is
  // 2.55 wide, 12 long and stands from 0.35 to 3.2.
  {
    constexpr double kModelBottom = 0.35, kModelTop = 3.2;
    const double sy = (3.225 - 0.475) / (kModelTop - kModelBottom);
    ordered body = model("Body Model", "bus_body", {0, 0.475 - kModelBottom * sy, 0}, {}, {2.5 / 2.55, sy, 11.0 / 12.0});
    // Slot 0 is the paint; the other parts keep the model's own materials, as in the garage.
    body["components"][0]["materials"] = ordered::array({paint});
    kid(o, body);
  }
  // The lamps that switch sit just proud of the model's own tail lamps (x 0.98, y 1.1).
  {
    ordered l = part("Brake Light L", "Box", {-0.98, 1.1, -5.52}, {0.24, 0.46, 0.04}, pal.brakeLight, {}, false);
    l["id"] = "brakeL";
    l["active"] = false;
    kid(o, l);
    ordered r = part("Brake Light R", "Box", {0.98, 1.1, -5.52}, {0.24, 0.46, 0.04}, pal.brakeLight, {}, false);
    r["id"] = "brakeR";
    r["active"] = false;
    kid(o, r);
    ordered rv = part("Reverse Light", "Box", {0, 0.98, -5.52}, {0.5, 0.12, 0.04}, pal.reverseLight, {}, false);
    rv["id"] = "reverse";
    rv["active"] = false;
    kid(o, rv);
  }
  {
    ordered beams = object("Head Beams");
    beams["id"] = "beams";
    for (double x : {-0.93, 0.93}) {
      ordered& l = kid(beams, object("Beam", {x, 0.9, 5.6}, {8, 0, 0}));
      comp(l, {{"type", "Light"}, {"lightType", "Spot"}, {"color", col(1, 0.95, 0.85)}, {"intensity", 2.5},
               {"range", 38}, {"spotAngle", 62}});
    }
    kid(o, beams);
  }
  // The customisation points: the flag at the back, a sticker on each side.
  kid(o, part("Flag Pole", "Box", {-0.9, 4.0, -5.2}, {0.05, 1.2, 0.05}, pal.pole));
  // Trailing from the pole at 40 degrees off the bus's axis, as in a crosswind, so the chase view
  // from behind sees its face and not its edge.
  kid(o, part("Back Flag", "Box", {-0.58, 4.28, -5.58}, {0.03, 0.62, 1.0}, pal.flag, {0, -40, 0}, false));
  // Below the windows, between the rear arch and the middle door.
  kid(o, part("rightSticker", "Box", {1.262, 1.15, -1.75}, {0.02, 0.55, 2.6}, pal.sticker, {}, false));
  kid(o, part("leftSticker", "Box", {-1.262, 1.15, -1.75}, {0.02, 0.55, 2.6}, pal.sticker, {}, false));
  // The horn at the front: the HUD puts the horn chosen in the garage on it.
  {
    ordered horn = object("Horn", {0, 1.0, 5.5});
    comp(horn, {{"type", "AudioSource"}, {"clip", "sounds/horn.json"}, {"playOnAwake", false}, {"volume", 0.9},
                {"spatialBlend", 0.5}, {"minDistance", 12}});
    kid(o, horn);
  }
  // Passengers board through the front door's volume.
  {
    // Generous: a bus that stops a little short or askew still takes its passengers.
    ordered door = object("Pickup Door", {2.45, 1.3, 3.6});
    comp(door, boxCollider({2.4, 2.0, 4.6}, {}, true));
    comp(door, {{"type", "Pickup"}});
    kid(o, door);
  }
  for (int i = 0; i < 4; ++i) {
    size_t axle = size_t(i / 2);
    const V3 at{d.axles[axle].x[size_t(i % 2)], d.hardPointY, d.axles[axle].z};
    ordered w = object("Wheel " + std::to_string(i), at);
    w["id"] = "wheel" + std::to_string(i);
    ordered wheel = busWheel(d, axle);
    // Each axle's left wheel carries the anti-roll bar to its right partner.
    if (i % 2 == 0 && d.axles[axle].antiRoll > 0) {
      wheel["antiRollWheel"] = idRef("wheel" + std::to_string(i + 1));
      wheel["antiRollStiffness"] = f3(d.axles[axle].antiRoll);
    }
    comp(w, wheel);
    kid(o, w);
    ordered m = object("Wheel Mesh " + std::to_string(i), {at.x, f3(d.tyre.radius), at.z});
    m["id"] = "wheelmesh" + std::to_string(i);
    double side = at.x < 0 ? -1 : 1;
    // The shared wheel (outer face on its +X), drawn a little outboard so it stands clear of the body's side.
    kid(m, model("Wheel Model", "bus_wheel", {side * 0.16, 0, 0}, {0, side < 0 ? 180.0 : 0.0, 0}));
    kid(o, m);
  }
  writeTemplate(out, "templates/bus/" + b.name + ".json", o);
}

}  // namespace levelgen
