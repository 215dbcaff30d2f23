#pragma once
// The shipped vehicles: the 12 m city bus and the four rigid trucks, laden.
// The level tools write the bus and truck templates from these; the vehicle
// figures test checks each against a real vehicle of its kind:
//   tips in a steady turn at 0.45-0.65 g (the bus leaning 4-6 degrees near it)
//   bus 0-50 km/h 9-16 s; trucks 8-25 s at every upgrade, top speed 70-115 km/h
//   reverse at most 15 km/h, downhill too; a hill start on 25 % loses < 1 m
//   turning circle: bus 21-25 m wall to wall, trucks 17-21 m kerb to kerb
//
// Why the numbers:
// - Centre of mass 1.7 m (bus) to 1.85 m (trucks) up on a 2.1 m track: the
//   static stability factor (half track / height) is 0.57-0.62 g, and the
//   body's roll moves the centre of mass outward, so the inner wheels lift at
//   0.47-0.58 g. The tyres grip more (1.1-1.15, a little forgiving), so a
//   vehicle tips before it slides, as a bus or a laden truck does.
// - Roll: springs and anti-roll bars (the trucks' mostly at the rear, so the
//   front keeps its grip) give 4-5 degrees of lean near the limit.
// - The drive's low-speed pull starts each up a 25 % slope; above a few km/h
//   the power limit (bus, kit trucks) or the gear ratios (drivetrain trucks)
//   take over, so acceleration tails off as a real one does.

#include <string_view>

#include "kits/vehicles/vehicle_design.h"

namespace mp::vehicles {

/// The bus: 12 t, 6.4 m wheelbase, twin rear tyres modelled as one each.
/// Its object's origin is on the ground at rest.
inline BusDesign busDesign() {
  BusDesign d;
  VehicleDesign& v = d.vehicle;
  v.name = "bus";
  v.mass = 12000;
  v.centerOfMass = {0, 1.7f, -0.6f};
  v.inertia = {130000, 130000, 22000};
  v.dragArea = 5.5f;
  v.angularDrag = 0.05f;
  v.bodySize = {2.5f, 2.75f, 11};
  v.bodyCenter = {0, 1.85f, 0};
  v.hardPointY = 0.65f;
  v.travel = 0.3f;
  v.sag = 0.15f;
  v.bumpStopLength = 0.06f;
  v.bumpStop = 2.0e6f;
  // The controller brakes the rear wheels for the handbrake: no handbrake torque on the wheels.
  v.tyre = {.radius = 0.5f, .wheelMass = 80, .forwardFriction = 1.1f, .sidewaysFriction = 1.1f, .ratedLoad = 25000,
            .loadSensitivity = 0.1f, .rollingResistance = 0.009f, .reverseSpeedLimit = 12 / 3.6f};
  v.axles = {
      {3.55f, {-1.05f, 1.05f}, 130000, 9000, 14000, 50000, true, false},
      {-2.85f, {-1.05f, 1.05f}, 220000, 12000, 18000, 100000, false, true},
  };
  BusDrive& b = d.drive;
  b.motorTorque = 8000;
  b.maxPowerKw = 135;
  b.brakeTorque = 9000;
  b.handbrakeTorque = 20000;
  b.maxSteerAngle = 47;
  b.highSpeedSteerFactor = 0.25f;
  b.steerRate = 60;
  b.topSpeedKmh = 80;
  b.reverseSpeedKmh = 12;
  return d;
}

namespace detail {
/// The shared rigid truck: 5.2 m wheelbase, ground 1.05 m below the object's origin.
inline VehicleDesign truckChassis(const char* name, float tonnes, bool tandem) {
  VehicleDesign v;
  v.name = name;
  v.mass = tonnes * 1000;
  // About a third of the laden weight on the front axle.
  // 1.85 m above the ground; the box van's load rides lower on its tandem.
  v.centerOfMass = {0, tandem ? 0.6f : 0.8f, tandem ? -0.6f : -0.2f};
  v.inertia = {v.mass * 8.5f, v.mass * 8.3f, v.mass * 1.5f};
  v.dragArea = 6.5f;
  v.angularDrag = 0.05f;
  v.bodySize = {2.6f, 3.15f, 9.2f};
  v.bodyCenter = {0, 1.125f, -0.1f};
  v.hardPointY = -0.3f;
  v.travel = 0.3f;
  v.sag = 0.07f;
  v.bumpStopLength = 0.06f;
  v.bumpStop = 2.5e6f;
  v.tyre = {.radius = 0.52f, .wheelMass = 60, .forwardFriction = 1.15f, .sidewaysFriction = 1.15f, .ratedLoad = 30000,
            .loadSensitivity = 0.05f, .rollingResistance = 0.008f, .reverseSpeedLimit = 10 / 3.6f};
  // Most of the roll stiffness at the rear, so the front keeps its grip and the truck turns in.
  v.axles = {{3.2f, {-1.05f, 1.05f}, 160000, 9000, 14000, 20000, true, false},
             {-2.0f, {-1.05f, 1.05f}, 260000, 12000, 18000, 120000, false, true}};
  if (tandem) {
    v.axles[1].spring = 200000;
    v.axles.push_back({-3.3f, {-1.05f, 1.05f}, 200000, 10000, 15000, 40000, false, false});
  }
  return v;
}

inline KitDrive kitDrive(float enginePower) {
  KitDrive k;
  k.enginePower = enginePower;
  k.fullPowerSpeedKmh = 9;
  k.footBrakePower = 12000;
  k.handbrakePower = 15000;
  k.topSpeedKmh = 85;
  k.maxSteerAngle = 40;
  k.steerAtTopSpeed = 8;
  const float steps[8] = {1, 1.07f, 1.14f, 1.22f, 1.3f, 1.38f, 1.46f, 1.55f};
  for (size_t i = 0; i < 8; ++i) k.enginePowerLevels[i] = float(int(enginePower * steps[i] / 50 + 0.5f) * 50);
  k.topSpeedLevels = {85, 87, 89, 91, 93, 95, 98, 100};
  return k;
}

inline DrivetrainDrive drivetrainDrive(float motorPower) {
  DrivetrainDrive g;
  g.motorPower = motorPower;
  g.brakePower = 12000;
  g.maxSpeedMph = 50;
  g.numberOfGears = 8;
  // First gear starts the laden truck up 25 %; the rest fall roughly as 1 / speed.
  g.gearRatio = {1.0f, 0.47f, 0.31f, 0.23f, 0.18f, 0.145f, 0.12f, 0.1f};
  g.maxSteer = 41;
  g.minSteer = 10;
  const float steps[8] = {1, 1.06f, 1.12f, 1.19f, 1.26f, 1.33f, 1.41f, 1.5f};
  for (size_t i = 0; i < 8; ++i) g.motorPowerLevels[i] = float(int(motorPower * steps[i] / 50 + 0.5f) * 50);
  g.maxSpeedLevels = {50, 52, 54, 56, 58, 60, 62, 64};
  return g;
}
}  // namespace detail

/// The truck of the truck list's `file` ("red_hauler", ...); an unknown one gets the first.
inline TruckDesign truckDesign(std::string_view file) {
  TruckDesign d;
  if (file == "yellow_tipper") {
    d.vehicle = detail::truckChassis("yellow tipper", 14, false);
    d.kit = true;
    d.kitDrive = detail::kitDrive(22000);
  } else if (file == "blue_box") {
    d.vehicle = detail::truckChassis("blue box", 13, true);
    d.drivetrain = detail::drivetrainDrive(10000);
    // The tandem's rear axles scrub in a tight turn: more lock for the same circle.
    d.drivetrain.maxSteer = 47;
  } else if (file == "green_tanker") {
    d.vehicle = detail::truckChassis("green tanker", 15, false);
    d.kit = true;
    d.kitDrive = detail::kitDrive(23500);
  } else {
    d.vehicle = detail::truckChassis("red hauler", 12, false);
    d.drivetrain = detail::drivetrainDrive(9000);
  }
  return d;
}

}  // namespace mp::vehicles
