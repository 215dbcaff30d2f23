#pragma once
// The settings that level triggers, the fuel gauge and upgrades change on
// whichever drive moves the player's truck: the kit's controller or the game's
// own drivetrain. Both implement this, so a trigger looks it up on the truck
// and never needs to know which drive it is.
//
// Torques are newton metres for every drive, and mean the same on each:
// engine power is the drive torque at full throttle, braking power a steady
// brake laid on top of the driver's pedal (mud, a swamp), 0 normally; the
// pedal's own torque is the drive's and no trigger changes it. The top speed
// is the one value in the drive's own unit, because the upgrade tables that
// set it are written in that unit; topSpeedMs() gives it in metres per second.

#include "kits/drive/units.h"

// In namespace mp, where the game's triggers have always named it.
namespace mp {

class VehicleControl {
 public:
  virtual ~VehicleControl() = default;
  /// Input is accepted; off, the vehicle ignores its driver.
  virtual bool controlEnabled() const = 0;
  virtual void setControlEnabled(bool on) = 0;
  /// Drive torque at full throttle, N m.
  virtual float enginePower() const = 0;
  virtual void setEnginePower(float nm) = 0;
  /// Steady brake on top of the pedal, N m, >= 0.
  virtual float brakingPower() const = 0;
  virtual void setBrakingPower(float nm) = 0;
  /// Speed limit in the drive's own unit: km/h for the kit, mph for the drivetrain.
  virtual float topSpeed() const = 0;
  virtual void setTopSpeed(float limit) = 0;
  /// How many of the drive's speed units make one metre per second (3.6 for km/h).
  virtual float speedUnitsPerMs() const { return drive::kKmhPerMs; }
  /// The speed limit in metres per second.
  float topSpeedMs() const { return topSpeed() / speedUnitsPerMs(); }
};

}  // namespace mp
