#pragma once
// Builds a vehicle from its design in code, as the templates build it from
// content: a rigid body with a box collider and one child object per wheel,
// with the design's springs, tyres and anti-roll bars. The physics tests and
// benchmarks drive it directly (torques and angles on the wheels), without a
// controller.

#include <vector>

#include "engine/core/math.h"
#include "kits/vehicles/vehicle_design.h"

namespace mp {
class Engine;
class Rigidbody;
class WheelCollider;
}  // namespace mp

namespace mp::vehicles {

struct BuiltVehicle {
  VehicleDesign design;
  Rigidbody* body = nullptr;
  std::vector<WheelCollider*> wheels;  ///< axle by axle, left before right
  std::vector<bool> steered, driven;

  /// Drive torque on each driven wheel, N m.
  void motor(float nm);
  /// Service brake torque on every wheel, N m.
  void brake(float nm);
  void handbrake(bool on);
  void setAbs(bool on);
  /// Steers the front wheels about one turning centre (Ackermann), by the outer
  /// front wheel's angle, degrees; + right.
  void steer(float outerDegrees);
  int grounded() const;
  float speed() const;
  float forwardSpeed() const;
  /// Lean to the right, degrees.
  float rollDegrees() const;
};

/// The vehicle standing at `position` (the ground under it at rest), facing `rotation` * +Z.
BuiltVehicle buildVehicle(Engine& engine, const VehicleDesign& design, Vec3 position, Quat rotation = Quat(1, 0, 0, 0));

}  // namespace mp::vehicles
