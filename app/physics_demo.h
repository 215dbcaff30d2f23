#pragma once
// Behaviours of the physics demo scene ("PhysicsDemo"): a test vehicle that
// drives itself, and a gate that logs what passes through it. They show the
// physics service at work in a headless run.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace mp {
class WheelCollider;
}

namespace mp::app {

/// Drives its wheels with a fixed torque for `driveSeconds`, then brakes; logs
/// "Airborne" when no wheel touches the ground and "Landed" when one does again.
class DemoDriver : public Behaviour {
 public:
  std::vector<Ref<WheelCollider>> wheels;
  float motorTorque = 900;   ///< N m per wheel while driving
  float brakeTorque = 3000;  ///< N m per wheel once the drive time is over
  float driveSeconds = 6;    ///< seconds of game time spent driving

  void fixedUpdate() override;
  static void registerType();

 private:
  static constexpr int kStepsForAJump = 5;  ///< physics steps without ground that make a jump
  int stepsInAir_ = 0;
  bool airborne_ = false;
  bool stopped_ = false;
  double startTime_ = -1;
};

/// Keeps the demo's camera behind the car: it eases toward `offset` from the
/// target (in the world's axes, so the view does not swing as the car turns)
/// and looks at it.
class DemoCamera : public Behaviour {
 public:
  Ref<SceneObject> target;
  Vec3 offset{8, 4, -9};  ///< metres from the target
  float follow = 3;      ///< how fast the camera catches up, 1/seconds

  void start() override;
  void lateUpdate() override;
  static void registerType();
};

/// Logs "Trigger enter: NAME" and "Trigger leave: NAME" for objects passing through it.
class DemoGate : public Behaviour {
 public:
  void awake() override { line_.reserve(96); }
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  static void registerType();

 private:
  void logPass(std::string_view what, Collider& other);
  std::string line_;  ///< the log line, built without a new string per pass
};

}  // namespace mp::app
