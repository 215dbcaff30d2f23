#pragma once
// Scenery that belongs to the day (sunbeams) but lives in a level rather than
// in the scene-wide day map: only the level being played is active, so its
// per-frame work stays with that one level.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace game {

class DaylightOnly : public mp::Behaviour {
 public:
  mp::Ref<mp::SceneObject> target;  ///< shown by day, hidden on the night drive

  void onEnable() override;
  static void registerType();
};

}  // namespace game
