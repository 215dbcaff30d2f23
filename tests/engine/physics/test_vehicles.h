#pragma once
// The wheel model's test vehicles, built with the vehicle kit's builder: a
// 12 t city bus (6 m wheelbase, 6 wheels of 0.5 m: single front, twin rear)
// and an 8 t two-axle truck (twin rear). They exercise every wheel setting
// (bump and rebound damping, anti-roll bars, bump stops, ABS, slip curves,
// load sensitivity); the shipped vehicles are in kits/vehicles/designs.h.

#include "kits/vehicles/vehicle_design.h"

namespace mp::test {

/// The bus: 4.5 t on the front axle, 7.5 t on the rear; at rest the object's
/// origin sits on the ground and every spring is compressed 0.12 m.
inline vehicles::VehicleDesign testBus() {
  vehicles::VehicleDesign s;
  s.name = "bus";
  s.mass = 12000;
  s.centerOfMass = {0, 1.1f, -0.75f};
  s.inertia = {150000, 155000, 25000};
  s.dragArea = 5.5f;
  s.bodySize = {2.55f, 2.9f, 12};
  s.bodyCenter = {0, 1.75f, -0.3f};
  s.travel = 0.25f;
  s.sag = 0.12f;
  s.hardPointY = 0.5f + 0.25f - 0.12f;
  s.bumpStopLength = 0.06f;
  s.bumpStop = 2.0e6f;
  s.tyre = {.radius = 0.5f, .wheelMass = 80, .forwardFriction = 0.8f, .sidewaysFriction = 0.8f, .ratedLoad = 20000,
            .loadSensitivity = 0.1f, .rollingResistance = 0.008f, .handbrakeTorque = 12000};
  // Per wheel: front 22.1 kN static, rear 18.4 kN.
  s.axles = {{3, {-1.05f, 1.05f}, 150000, 9000, 14000, 60000, true, false},
             {-3, {-1.2f, 1.2f, -0.85f, 0.85f}, 120000, 7000, 11000, 50000, false, true}};
  return s;
}

/// The truck, laden: 3 t on the front axle, 5 t on the rear.
inline vehicles::VehicleDesign testTruck() {
  vehicles::VehicleDesign s;
  s.name = "truck";
  s.mass = 8000;
  s.centerOfMass = {0, 1.15f, -0.025f};
  s.inertia = {55000, 58000, 12000};
  s.dragArea = 6.0f;
  s.bodySize = {2.4f, 2.6f, 7.5f};
  s.bodyCenter = {0, 1.75f, 0.3f};
  s.travel = 0.22f;
  s.sag = 0.10f;
  s.hardPointY = 0.5f + 0.22f - 0.10f;
  s.bumpStopLength = 0.05f;
  s.bumpStop = 1.5e6f;
  s.tyre = {.radius = 0.5f, .wheelMass = 70, .forwardFriction = 0.8f, .sidewaysFriction = 0.8f, .ratedLoad = 15000,
            .loadSensitivity = 0.12f, .rollingResistance = 0.008f, .handbrakeTorque = 9000};
  // Per wheel: front 14.7 kN static, rear 12.3 kN.
  s.axles = {{2.6f, {-1.0f, 1.0f}, 120000, 7000, 11000, 70000, true, false},
             {-1.6f, {-1.15f, 1.15f, -0.8f, 0.8f}, 100000, 6000, 9500, 40000, false, true}};
  return s;
}

}  // namespace mp::test
