#pragma once
// Trailer: keeps a trailer's wheel models on its physics wheels, gives it its
// centre of mass and smooth rendering, and while hitched (isActive) rolls its
// grounded wheels with a tiny motor torque so they never drag. SetActive is
// bound in content to the hitch's events (TrailerHitch).

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace mp {
class WheelCollider;
class Rigidbody;
}  // namespace mp

namespace game {

class Trailer : public mp::Behaviour {
 public:
  /// N m on each grounded wheel while hitched.
  static constexpr float kRollingTorque = 0.5f;

  std::vector<mp::Ref<mp::WheelCollider>> Wheel_Colliders;
  std::vector<mp::Ref<mp::SceneObject>> Wheel_Transforms;
  mp::Ref<mp::Rigidbody> rigid;
  mp::Vec3 centerOfMass{0};
  bool isActive = false;

  void SetActive(bool state);
  void start() override;
  void update() override;
  static void registerType();
};

/// The hitch: a trigger at the trailer's drawbar. When the truck tagged
/// "Player" reaches it, the trailer's joint is tied to the truck's body and
/// enabled, and onHitched fires (bound to Trailer.SetActive(true)). Pressing
/// the unhitch key (U) lets go and fires onUnhitched.
class TrailerHitch : public mp::Behaviour {
 public:
  mp::Ref<mp::SceneObject> trailer;  ///< the object with the trailer's body and joint
  mp::Event<> onHitched;
  mp::Event<> onUnhitched;
  bool hitched = false;

  void onTriggerEnter(mp::Collider& other) override;
  void update() override;
  void Unhitch();
  static void registerType();
};

}  // namespace game
