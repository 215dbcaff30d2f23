#pragma once
// VehicleSpawner: when its object is created, places a copy of the truck the
// player chose ("TruckID") at the spawn point. The copy carries the tag
// "Player", by which the level's behaviours find it. A stored index outside
// the list (content shortened since it was chosen) spawns the first truck and
// says so on the error stream.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/core/template_ref.h"

namespace game {

class VehicleSpawner : public mp::Behaviour {
 public:
  std::vector<mp::TemplateRef> vehicles;
  mp::Ref<mp::SceneObject> spawnPoint;
  mp::Ref<mp::SceneObject> spawned;  ///< runtime: the truck placed

  void awake() override;
  static void registerType();
};

/// CameraCulling: a far clip distance and per-layer cull distances for the
/// camera on the same object; up to four layers get their own distance.
class CameraCulling : public mp::Behaviour {
 public:
  std::vector<float> LayerIndex;
  float defaultDistance = 1000;
  int LayerID1 = 0, LayerID2 = 0, LayerID3 = 0, LayerID4 = 0;
  float LayerDistance1 = 300, LayerDistance2 = 300, LayerDistance3 = 300, LayerDistance4 = 300;

  void start() override;
  static void registerType();
};

}  // namespace game
