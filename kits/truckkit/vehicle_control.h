#pragma once
// The settings that level triggers, the fuel gauge and upgrades change on
// whichever drive moves the player's truck: the kit's controller or the game's
// own drivetrain. Both implement this, so a trigger looks it up on the truck
// and never needs to know which drive it is.

namespace mp {

class VehicleControl {
 public:
  virtual ~VehicleControl() = default;
  /// Input is accepted; off, the vehicle ignores its driver.
  virtual bool controlEnabled() const = 0;
  virtual void setControlEnabled(bool on) = 0;
  /// Drive torque at full throttle, newton metres.
  virtual float enginePower() const = 0;
  virtual void setEnginePower(float nm) = 0;
  /// Brake torque, newton metres (a steady brake for the kit, the pedal's torque for the drivetrain).
  virtual float brakingPower() const = 0;
  virtual void setBrakingPower(float nm) = 0;
  /// Speed limit in the drive's own unit (kilometres or miles per hour).
  virtual float topSpeed() const = 0;
  virtual void setTopSpeed(float limit) = 0;
};

}  // namespace mp
