#pragma once
// The vehicle kit's controller: turns a move (motor, steer, handbrake) into
// torques and steer angles on physics wheels every physics step, and keeps the
// wheel models on the physics wheels.
//
// Drive: motor x enginePower, split evenly over the driven wheels, while the
// speed in the motor's direction is below topSpeed. A motor against the motion
// (above kReverseBrakeSpeed) brakes with footBrakePower instead, so "down"
// slows a truck before it reverses. brakePower is a steady extra brake on every
// wheel (mud, a held pedal); the handbrake locks the driven wheels. With control
// off the driver is ignored and the handbrake holds the truck.
// Steering narrows with speed, from maxSteerAngle at rest to steerAtTopSpeed.
// Known limits: no gearbox, no differential.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "kits/truckkit/vehicle_control.h"

namespace mp {

class WheelCollider;
class Rigidbody;

class KitController : public Behaviour, public VehicleControl {
 public:
  /// Speed in m/s under which a motor against the motion drives instead of braking.
  static constexpr float kReverseBrakeSpeed = 1.0f;

  std::vector<Ref<WheelCollider>> steeredWheels;  ///< front wheels
  std::vector<Ref<WheelCollider>> drivenWheels;   ///< rear wheels: driven, handbraked
  /// Wheel models, one per wheel: the steered wheels first, then the driven ones.
  std::vector<Ref<SceneObject>> wheelModels;
  bool canControl = true;        ///< the control-enable flag
  float enginePowerNm = 2400;    ///< total drive torque at full motor, N m
  float brakePowerNm = 0;        ///< steady brake on every wheel, N m, >= 0
  float footBrakePower = 6000;   ///< brake per wheel when the motor opposes the motion, N m
  float handbrakePower = 8000;   ///< brake per driven wheel on the handbrake, N m
  float topSpeedKmh = 80;        ///< km/h, both directions
  float maxSteerAngle = 32;      ///< degrees at rest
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

  void start() override;
  void fixedUpdate() override;
  void update() override;
  static void registerType();

 private:
  Rigidbody* body() const;
};

}  // namespace mp
