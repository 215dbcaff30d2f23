#pragma once
// The car behaviour of a bus: turns driver input into steer angles, motor and
// brake torques on the bus's wheel colliders, and drives the visual wheels,
// the engine sound and the brake, reverse and head lights.
//
// Input each physics step comes from one of two places: an external driver
// that called setInput() with control held (an automated driver), or else the
// player: keyboard and controller stick ("Horizontal", "Vertical", Space for
// the handbrake) always, plus the on-screen controls (TouchInput) when the
// main controller type is mobile.
//
// Drive model, per step:
//   v      forward speed, m/s (signed, along the body's +Z)
//   drive  throttle with the motion (or from standstill) feeds motorTorque to
//          the driven wheels, up to the power limit: torque <= P r / (n |v|)
//          for n driven wheels of radius r, so the pull falls with speed; it
//          tapers to nothing over the last `governorBand` of topSpeedKmh
//          (forward) or reverseSpeedKmh (backward; wheels with a
//          reverseSpeedLimit hold that speed themselves, downhill too)
//   brake  throttle against the motion, or the brake input, feeds brakeTorque
//          to every wheel; the handbrake feeds handbrakeTorque to the rear
//   steer  the input is followed at steerRate degrees per second, and the
//          largest angle shrinks with speed to highSpeedSteerFactor at top speed;
//          the angle is the inner front wheel's, the outer one follows the
//          Ackermann geometry (both aim at one turning centre on the rear axle line)
// On its side: once the body has leaned past kSideUp (up axis within 60
// degrees of level) for kTippedSeconds, tippedOver() is true until it stands again.
// The drive input, the wheel set (models, Ackermann steering) and the units are
// the drive kit's (kits/drive); this keeps the bus's fields and its law.
// Known limits: no gearbox or engine braking; revs are derived from speed.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "kits/buscar/drive_input.h"

namespace mp {
class WheelCollider;
class Rigidbody;
class AudioSource;
}  // namespace mp

namespace mp::buscar {

class CarController : public Behaviour {
 public:
  /// The body's up axis below this height (cos of the lean from upright) counts as on its side.
  static constexpr float kSideUp = 0.5f;
  /// Seconds on its side before the bus counts as tipped over (a wobble on two wheels is not).
  static constexpr float kTippedSeconds = 1.0f;

  // Wheels: the first `steeredWheels` are steered, the driven ones are those
  // from `firstDrivenWheel` on. `wheelMeshes[i]` shows wheelColliders[i].
  std::vector<Ref<WheelCollider>> wheelColliders;
  std::vector<Ref<SceneObject>> wheelMeshes;
  int steeredWheels = 2;
  int firstDrivenWheel = 2;

  float motorTorque = 4200;      ///< N m per driven wheel at full throttle (starts an 11 t bus up 15 %)
  float maxPowerKw = 0;          ///< kW at the wheels, all driven wheels together (0: no limit)
  float brakeTorque = 9000;      ///< N m per wheel at full brake
  float handbrakeTorque = 20000; ///< N m per rear wheel
  float maxSteerAngle = 32;      ///< degrees at standstill, the inner front wheel
  float highSpeedSteerFactor = 0.35f;  ///< share of maxSteerAngle left at top speed, 0..1
  float steerRate = 60;          ///< degrees per second the front wheels turn
  float topSpeedKmh = 80;        ///< governed top speed forward, km/h
  float reverseSpeedKmh = 15;    ///< top speed backward, km/h
  float governorBand = 0.12f;    ///< share of the top speed over which drive fades out, 0..1
  float directionSwitchSpeed = 0.6f;  ///< m/s below which the throttle may reverse the drive

  Ref<AudioSource> engineSound;
  float idlePitch = 0.55f;       ///< engine sound pitch at idle
  float maxPitch = 1.6f;         ///< pitch at the top of each gear
  int gears = 4;                 ///< pseudo gears for the rev sweep, >= 1

  std::vector<Ref<SceneObject>> brakeLights;
  std::vector<Ref<SceneObject>> reverseLights;
  std::vector<Ref<SceneObject>> headLights;
  bool headLightsOn = true;

  /// Hands the car to an external driver: its input is used from now on.
  void setInput(const DriveInput& in);
  /// Gives the car back to the player.
  void releaseInput() { external_ = false; }
  bool externallyDriven() const { return external_; }

  /// Forward speed, m/s (negative backwards).
  float forwardSpeed() const;
  float speedKmh() const { return forwardSpeed() * 3.6f; }
  /// Engine revs, 0..1 within the current pseudo gear.
  float revs() const { return revs_; }
  bool braking() const { return braking_; }
  bool reversing() const { return reversing_; }
  /// On its side for kTippedSeconds or more.
  bool tippedOver() const { return tipped_; }
  const DriveInput& lastInput() const { return input_; }
  Rigidbody* body() const;

  void start() override;
  void fixedUpdate() override;
  void update() override;
  static void registerType();

 private:
  DriveInput playerInput() const;
  void applyDrive(const DriveInput& in, float v, float dt);
  void showLights();
  /// Each steered wheel's angle for the inner wheel's `angle` (Ackermann).
  void steerWheels(float angle);

  DriveInput input_;
  DriveInput external_input_;
  bool external_ = false;
  float steerAngle_ = 0;
  float revs_ = 0;
  bool braking_ = false;
  bool reversing_ = false;
  float sideSeconds_ = 0;
  bool tipped_ = false;
};

}  // namespace mp::buscar
