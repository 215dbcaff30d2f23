#pragma once
// TruckController: the game's own truck drivetrain. Four physics wheels (0 and
// 1 steered, 2 and 3 driven and braked), an automatic gearbox run by a routine,
// normalised engine revs for the sound, wheel models kept on the wheels,
// exhaust smoke and road dust by speed, the cab's steering-wheel model, and
// headlights for night levels.
//
// Order: first frame (lights, references, centre of mass, the gear routine);
// every frame the speed and heading; every physics step Engine, WheelAlign,
// Smoke. Input arrives every frame from TruckInput through Move, then
// InputKeyboard. Speeds compared with MaxSpeed and smokeSpeedLimit are in miles
// per hour (m/s x 2.2369363).
//
// The level's triggers and upgrades reach it as a VehicleControl: control flag
// = canControl, engine power = motorPower, top speed = MaxSpeed, brake power =
// steadyBrake, a brake that acts on the driven wheels every step on top of the
// pedal (mud). The pedal's own torque (brakePower) is left alone, so a truck
// that leaves a swamp keeps its brakes.
//
// The wheel models follow through the drive kit's wheel set; the keyboard is
// read through the drive kit's keys (kits/drive/drive_input.h).

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/wheel_hit.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "kits/drive/units.h"
#include "kits/drive/vehicle_control.h"

namespace mp {
class WheelCollider;
class Rigidbody;
class Light;
}  // namespace mp

namespace game {

class TruckAudio;

class TruckController : public mp::Behaviour, public mp::VehicleControl {
 public:
  /// Miles per hour in one metre per second.
  static constexpr float kMphPerMs = mp::drive::kMphPerMs;
  /// The steering formula's scale: degrees per (degree of factor x second of step).
  static constexpr float kSteerRate = 43;
  /// Fraction per second with which GearFactor follows its target.
  static constexpr float kGearFactorRate = 5;
  /// Seconds between two checks of the gear routine.
  static constexpr float kGearCheckInterval = 0.01f;
  /// Engine-sound volume during a downshift and during an upshift, and after.
  static constexpr float kDownshiftVolume = 0.7f, kUpshiftVolume = 0.3f, kShiftedVolume = 1;
  /// The steering-wheel model turns this many times the front wheels' angle.
  static constexpr float kSteeringWheelTurns = -6;

  bool canControl = false;
  std::vector<mp::Ref<mp::WheelCollider>> Wheel_Colliders = std::vector<mp::Ref<mp::WheelCollider>>(4);
  mp::Ref<mp::WheelCollider> extra_Rear_Left_WC, extra_Rear_Right_WC;
  std::vector<mp::Ref<mp::SceneObject>> Wheel_Transforms = std::vector<mp::Ref<mp::SceneObject>>(4);
  mp::Ref<mp::SceneObject> extra_Rear_Left_T, extra_Rear_Right_T;
  float MaxSpeed = 140;        ///< mph; also the scale of the gear bands and of the steering
  int numberOfGears = 20;
  float GearShiftDelay = 0.3f;  ///< seconds an upshift takes
  int currentGear = 0;
  float GearFactor = 0;        ///< 0..1, position of the speed in the engaged gear's band
  mp::Ref<mp::Rigidbody> rigid;
  float Revs = 0;              ///< 0..1
  std::vector<mp::Ref<mp::Light>> backLights;
  mp::Ref<mp::SceneObject> frontLight;
  mp::AssetRef<mp::Material> backLightMaterial;
  mp::Ref<mp::SceneObject> SteeringWheelTransform;
  float CurrentSpeed = 0;      ///< mph
  mp::Ref<TruckAudio> audioTruck;
  float motorPower = 1000;     ///< N m at full motor input
  float brakePower = 400;      ///< N m at full braking
  float maxSteer = 25;         ///< steering factor at standstill
  float minSteer = 7;          ///< steering factor when the speed in m/s equals the number MaxSpeed
  float steerInput = 0;
  float motorInput = 0;
  float brakeInput = 0;
  mp::Vec3 CentreOfMass{0};
  mp::Ref<mp::ParticleSystem> smoke;
  mp::Ref<mp::ParticleSystem> roadParticle;
  float smokeSpeedLimit = 30;  ///< mph
  std::vector<float> gearRatio;
  bool Reversng = false;
  mp::Vec3 velocity{0};
  mp::Vec3 localVel{0};
  bool isGrounded = false;
  mp::ParticleEmission emSmoke, emRoad;
  mp::WheelHit wHit;
  float steadyBrake = 0;       ///< N m on the driven wheels every step (mud); 0 normally
  /// The on-screen brake is held: brakes as the Space key does (touch has no key to test).
  /// Set by Move, so all the driver's input reaches the truck through Move and InputKeyboard.
  bool brakeHeld = false;

  /// `brakeHeldOnScreen`: the on-screen brake is held this frame.
  void Move(float steer, float throttle, float brake, bool brakeHeldOnScreen = false);
  void InputKeyboard();
  void Engine();
  void WheelAlign();
  void Smoke();
  void CalculateRevs();
  void CalculateGearFactor();
  mp::Routine GearChanging();
  static float CurveFactor(float factor) { return 1 - (1 - factor) * (1 - factor); }
  static float ULerp(float from, float to, float value) { return (1 - value) * from + value * to; }
  /// Steer angle in degrees for an input at a body speed s (m/s) and a step of dt seconds.
  float steerAngleFor(float input, float speedMs, float dt) const;

  bool controlEnabled() const override { return canControl; }
  void setControlEnabled(bool on) override { canControl = on; }
  float enginePower() const override { return motorPower; }
  void setEnginePower(float nm) override { motorPower = nm; }
  float brakingPower() const override { return steadyBrake; }
  void setBrakingPower(float nm) override { steadyBrake = nm; }
  float topSpeed() const override { return MaxSpeed; }
  void setTopSpeed(float mph) override { MaxSpeed = mph; }
  float speedUnitsPerMs() const override { return kMphPerMs; }

  void start() override;
  void update() override;
  void fixedUpdate() override;
  static void registerType();

 private:
  void releaseControl();
  mp::WheelCollider* wheel(int i) const;
  float ratioOf(int gear) const;
  void setEngineVolume(float v);
};

}  // namespace game
