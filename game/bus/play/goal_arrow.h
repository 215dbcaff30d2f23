#pragma once
// A guidance arrow that floats over the bus and points to where it should go
// next: the first passenger stop whose marker still shows, else the goal of
// the level being played (both from its LevelRoute).
// Hooks: lateUpdate(), after the bus moved.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace game {

class LevelRoute;

class GoalArrow : public mp::Behaviour {
 public:
  float height = 5.2f;  ///< metres above the bus
  /// The object that shows the arrow, hidden when there is nowhere to point.
  mp::Ref<mp::SceneObject> arrow;

  void lateUpdate() override;
  static void registerType();

 private:
  mp::Ref<LevelRoute> route_;
  mp::Ref<mp::SceneObject> bus_;
};

}  // namespace game
