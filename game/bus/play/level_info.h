#pragma once
// One level of a bus level scene, as the scene's mode manager lists it.

#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

namespace game {

struct LevelInfo {
  /// Root of the level's content; inactive until the level is chosen.
  mp::Ref<mp::SceneObject> level;
  /// Where (position and rotation) the bus is spawned.
  mp::Ref<mp::SceneObject> startingPoint;
  /// Countdown of the timer variant, seconds.
  float time = 0;

  static void describe(mp::RecordFields<LevelInfo>& f) {
    f.field("level", &LevelInfo::level).field("startingPoint", &LevelInfo::startingPoint).field("time", &LevelInfo::time);
  }
};

}  // namespace game
