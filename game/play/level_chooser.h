#pragma once
// Activates the truck level chosen by "LevelID" among the level roots of the
// scene (all inactive in content). A stored index outside the list plays level
// 0 and says so on the error stream, so shortened content still plays.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace game {

class LevelChooser : public mp::Behaviour {
 public:
  std::vector<mp::Ref<mp::SceneObject>> Levels;

  void awake() override;
  static void registerType();
};

}  // namespace game
