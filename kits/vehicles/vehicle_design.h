#pragma once
// A vehicle's physical design: body, axles, springs, tyres, and the settings
// of the drive that moves it. One design per shipped vehicle lives in
// designs.h; the level tools write the templates from it, and the tests and
// benchmarks build from it, so what is tuned is what ships.
//
// Axes as everywhere: X right, Y up, Z forward, metres, in the vehicle's own
// frame (its object's origin). Every number is a content field of Rigidbody,
// WheelCollider or a controller; the comments give the unit.
//
// Ride height: each spring carries its share of the static weight at `sag`
// of compression; the rest of the load is the spring's preload. The share
// of an axle follows the centre of mass along Z (the rear axles of a tandem
// share the rear load equally).

#include <array>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace mp::vehicles {

/// Standard gravity, m/s^2.
inline constexpr float kGravity = 9.81f;

struct AxleDesign {
  float z = 0;                 ///< along the body, m (+ forward)
  std::vector<float> x;        ///< wheels across, m (+ right), listed left, right, left, right...
  float spring = 0;            ///< N/m per wheel
  float damper = 0;            ///< bump, N s/m
  float reboundDamper = 0;     ///< rebound, N s/m
  float antiRoll = 0;          ///< N/m of compression difference between each left-right pair
  bool steered = false, driven = false;
};

struct TyreDesign {
  float radius = 0.5f;             ///< m
  float wheelMass = 60;            ///< kg
  float forwardFriction = 1;       ///< peak grip per newton of load at ratedLoad
  float sidewaysFriction = 1;
  float forwardStiffness = 12;     ///< slip curve slopes (see WheelCollider)
  float sidewaysStiffness = 10;
  float falloff = 0.75f;           ///< grip past the peak, share of the peak
  float ratedLoad = 20000;         ///< N
  float loadSensitivity = 0.1f;    ///< 0..0.5
  float rollingResistance = 0.008f;  ///< N per N of load
  bool abs = true;                 ///< the service brake never locks
  float handbrakeTorque = 0;       ///< N m on the driven wheels
  float reverseSpeedLimit = 0;     ///< m/s: the reverse gear's top speed at the driven wheels (0: none)
};

/// One content field of a WheelCollider, by its content name.
struct WheelField {
  const char* name;
  float value;
};

struct VehicleDesign {
  std::string name = "vehicle";
  float mass = 0;                  ///< kg, laden as it drives
  Vec3 centerOfMass{0};            ///< m, object axes
  Vec3 inertia{0};                 ///< kg m^2 about X (pitch), Y (yaw), Z (roll)
  float dragArea = 0;              ///< m^2, drag coefficient x frontal area
  float angularDrag = 0.05f;       ///< 1/s
  Vec3 bodySize{0}, bodyCenter{0};  ///< the body's box collider, m
  float hardPointY = 0;            ///< suspension tops above the object origin, m
  float travel = 0.3f;             ///< suspension travel, m
  float sag = 0.1f;                ///< static compression, m
  float bumpStopLength = 0.05f;    ///< m
  float bumpStop = 1.5e6f;         ///< N/m at full compression
  TyreDesign tyre;
  std::vector<AxleDesign> axles;   ///< front first

  /// Distance from the first steered axle to the first driven axle, m.
  float wheelbase() const;
  /// Half the track of the first steered axle, m.
  float halfTrack() const;
  /// Height of the ground under the vehicle at rest, m in object axes (0: the origin is on it).
  float restGroundY() const { return hardPointY - (travel - sag) - tyre.radius; }
  /// Static load on one wheel of axle `i`, N.
  float wheelLoad(size_t i) const;
  /// Preload of axle `i`'s springs so each sits at `sag`, N (>= 0).
  float preload(size_t i) const;
  /// The numeric WheelCollider fields of axle `i`'s wheels, as content writes them
  /// (the abs flag, anti-roll partner and rate are the writer's).
  std::vector<WheelField> wheelFields(size_t i) const;
};

/// The bus's drive (buscar::CarController's settings).
struct BusDrive {
  float motorTorque = 0;          ///< N m per driven wheel at full throttle, up to the power limit
  float maxPowerKw = 0;           ///< kW at the wheels, all driven wheels together
  float brakeTorque = 0;          ///< N m per wheel at full brake
  float handbrakeTorque = 0;      ///< N m per rear wheel
  float maxSteerAngle = 0;        ///< degrees, inner front wheel at full lock, at rest
  float highSpeedSteerFactor = 0; ///< share of the lock left at top speed
  float steerRate = 0;            ///< degrees per second
  float topSpeedKmh = 0, reverseSpeedKmh = 0;
};

/// The kit truck's drive (KitController's settings) and its upgrade levels 0..7.
struct KitDrive {
  float enginePower = 0;          ///< N m, all driven wheels together at full motor, at low speed
  float fullPowerSpeedKmh = 0;    ///< above this the drive is power-limited: torque x this / speed
  float footBrakePower = 0;       ///< N m per wheel, the service brake
  float handbrakePower = 0;       ///< N m per driven wheel, the parking brake
  float topSpeedKmh = 0;
  float maxSteerAngle = 0;        ///< degrees, inner front wheel at full lock, at rest
  float steerAtTopSpeed = 0;      ///< degrees at top speed
  std::array<float, 8> enginePowerLevels{};  ///< N m at each engine upgrade
  std::array<float, 8> topSpeedLevels{};     ///< km/h at each speed upgrade
};

/// The drivetrain truck's content values (TruckController) and its upgrade levels 0..7.
struct DrivetrainDrive {
  float motorPower = 0;           ///< N m per driven wheel, times the gear's ratio
  float brakePower = 0;           ///< N m per rear wheel on Space
  float maxSpeedMph = 0;
  int numberOfGears = 0;
  std::vector<float> gearRatio;
  float maxSteer = 0, minSteer = 0;  ///< the steering formula's factors, degrees
  std::array<float, 8> motorPowerLevels{};  ///< N m at each engine upgrade
  std::array<float, 8> maxSpeedLevels{};    ///< mph at each speed upgrade
};

struct BusDesign {
  VehicleDesign vehicle;
  BusDrive drive;
};

struct TruckDesign {
  VehicleDesign vehicle;
  bool kit = false;  ///< driven by the kit's controller, else by the game's drivetrain
  KitDrive kitDrive;
  DrivetrainDrive drivetrain;
};

inline float VehicleDesign::wheelbase() const {
  const AxleDesign* steered = nullptr;
  const AxleDesign* driven = nullptr;
  for (const AxleDesign& a : axles) {
    if (a.steered && !steered) steered = &a;
    if (a.driven && !driven) driven = &a;
  }
  return steered && driven ? steered->z - driven->z : 0.0f;
}

inline float VehicleDesign::halfTrack() const {
  for (const AxleDesign& a : axles)
    if (a.steered && !a.x.empty()) return a.x.back() > 0 ? a.x.back() : -a.x.front();
  return 0;
}

inline float VehicleDesign::wheelLoad(size_t i) const {
  if (i >= axles.size() || axles[i].x.empty() || axles.size() < 2) return 0;
  // The front axle and the rear group (their mean Z) balance the weight about the centre of mass.
  float rearZ = 0;
  for (size_t a = 1; a < axles.size(); ++a) rearZ += axles[a].z;
  rearZ /= float(axles.size() - 1);
  float span = axles[0].z - rearZ;
  float frontShare = span > 0 ? (centerOfMass.z - rearZ) / span : 0.5f;
  float share = i == 0 ? frontShare : (1 - frontShare) / float(axles.size() - 1);
  return share * mass * kGravity / float(axles[i].x.size());
}

inline float VehicleDesign::preload(size_t i) const {
  if (i >= axles.size()) return 0;
  float p = wheelLoad(i) - axles[i].spring * sag;
  return p > 0 ? p : 0.0f;
}

inline std::vector<WheelField> VehicleDesign::wheelFields(size_t i) const {
  const AxleDesign& a = axles.at(i);
  const TyreDesign& t = tyre;
  std::vector<WheelField> f = {
      {"radius", t.radius}, {"suspensionDistance", travel}, {"spring", a.spring}, {"preload", float(int(preload(i) + 0.5f))},
      {"damper", a.damper}, {"reboundDamper", a.reboundDamper}, {"bumpStopLength", bumpStopLength}, {"bumpStop", bumpStop},
      {"mass", t.wheelMass}, {"forwardFriction", t.forwardFriction}, {"forwardStiffness", t.forwardStiffness},
      {"forwardFalloff", t.falloff}, {"sidewaysFriction", t.sidewaysFriction}, {"sidewaysStiffness", t.sidewaysStiffness},
      {"sidewaysFalloff", t.falloff}, {"ratedLoad", t.ratedLoad}, {"loadSensitivity", t.loadSensitivity},
      {"rollingResistance", t.rollingResistance}};
  if (a.driven && t.handbrakeTorque > 0) f.push_back({"handbrakeTorque", t.handbrakeTorque});
  if (a.driven && t.reverseSpeedLimit > 0) f.push_back({"reverseSpeedLimit", t.reverseSpeedLimit});
  return f;
}

}  // namespace mp::vehicles
