#pragma once
// The vehicle kit's controller: turns a move (motor, steer, handbrake) into
// torques and steer angles on physics wheels every physics step, and keeps the
// wheel models on the physics wheels.
//
// Drive: motor x enginePower, split evenly over the driven wheels, while the
// speed in the motor's direction is below topSpeed; above fullPowerSpeed the
// engine is power-limited (torque x fullPowerSpeed / speed), so the pull falls
// with speed. A motor against the motion (above kReverseBrakeSpeed) brakes with
// footBrakePower instead, so "down" slows a truck before it reverses.
// brakePower is a steady extra brake on every wheel (mud, a held pedal).
// The handbrake flag (the player's brake) is a service brake on every wheel
// with footBrakePower, shared by load (the wheels' ABS keeps them rolling),
// and below kParkSpeed it also sets handbrakePower on the driven wheels, so
// the truck holds on a slope. With control off the driver is ignored and the
// brakes hold the truck.
// Steering narrows with speed, from maxSteerAngle (the inner front wheel) at
// rest to steerAtTopSpeed; the outer wheel follows the Ackermann geometry.
// The wheel set (models, steering) and the settings interface are the drive
// kit's (kits/drive); this keeps the kit truck's fields and its move().
// Reverse speed is the driven wheels' own reverseSpeedLimit (content).
// Known limits: no gearbox, no differential.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "kits/drive/vehicle_control.h"

namespace mp {

class WheelCollider;
class Rigidbody;

class KitController : public Behaviour, public VehicleControl {
 public:
  /// Speed in m/s under which a motor against the motion drives instead of braking.
  static constexpr float kReverseBrakeSpeed = 1.0f;
  /// Speed in m/s under which the brake also sets the parking brake.
  static constexpr float kParkSpeed = 1.5f;

  std::vector<Ref<WheelCollider>> steeredWheels;  ///< front wheels
  std::vector<Ref<WheelCollider>> drivenWheels;   ///< rear wheels: driven, handbraked
  /// Wheel models, one per wheel: the steered wheels first, then the driven ones.
  std::vector<Ref<SceneObject>> wheelModels;
  bool canControl = true;        ///< the control-enable flag
  float enginePowerNm = 2400;    ///< total drive torque at full motor, N m
  float brakePowerNm = 0;        ///< steady brake on every wheel, N m, >= 0
  float fullPowerSpeedKmh = 0;   ///< km/h above which the drive is power-limited (0: never)
  float footBrakePower = 6000;   ///< service brake per wheel, N m
  float handbrakePower = 8000;   ///< parking brake per driven wheel, N m
  float topSpeedKmh = 80;        ///< km/h, both directions
  float maxSteerAngle = 32;      ///< degrees at rest, the inner front wheel
  float steerAtTopSpeed = 10;    ///< degrees at topSpeed
  Vec3 centerOfMass{0, -0.4f, 0};  ///< body axes, metres; low, so trucks stay upright

  // Runtime.
  float motorInput = 0;
  float steerInput = 0;
  bool handbrakeInput = false;
  float speedKmh = 0;  ///< signed: negative rolling backwards

  /// Stores the driver's command for the next physics steps; values are held to -1..1.
  void move(float motor, float steer, bool handbrake);

  bool controlEnabled() const override { return canControl; }
  void setControlEnabled(bool on) override { canControl = on; }
  float enginePower() const override { return enginePowerNm; }
  void setEnginePower(float nm) override { enginePowerNm = nm; }
  float brakingPower() const override { return brakePowerNm; }
  void setBrakingPower(float nm) override { brakePowerNm = nm; }
  float topSpeed() const override { return topSpeedKmh; }
  void setTopSpeed(float kmh) override { topSpeedKmh = kmh; }
  float speedUnitsPerMs() const override { return drive::kKmhPerMs; }

  void start() override;
  void fixedUpdate() override;
  void update() override;
  static void registerType();

 private:
  Rigidbody* body() const;
};

}  // namespace mp
