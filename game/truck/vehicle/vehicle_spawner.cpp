/*
 * Puts the chosen truck into the level and sets a camera's draw distances, as two components that
 * share no state. The spawner works in awake, where a stored index selects the template to copy.
 * The culling component works in start, where it builds a table with one distance per layer and
 * hands it to the camera.
 */
#include "game/truck/vehicle/vehicle_spawner.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using namespace mp;

void VehicleSpawner::registerType() {
  TypeRegistry::global()
      .add<VehicleSpawner>("VehicleSpawner")
      .field("vehicles", &VehicleSpawner::vehicles)
      .field("spawnPoint", &VehicleSpawner::spawnPoint)
      .runtime("spawned", &VehicleSpawner::spawned);
}

void VehicleSpawner::awake() {
  // The fallback to truck 0 below needs at least one entry, so an empty list has to end here.
  if (vehicles.empty()) {
    Log::warn("VehicleSpawner: no truck templates to spawn");
    return;
  }
  int id = Prefs::getInt(keys::kTruckId, 0);
  // With three trucks, a stored 5 logs the warning and spawns truck 0. The stored value is not
  // rewritten, so the same warning returns on the next load.
  if (id < 0 || id >= int(vehicles.size())) {
    Log::warnf("\"TruckID\" {} names no truck of this level ({} trucks); spawning truck 0", id, vehicles.size());
    id = 0;
  }
  SceneObject* original = vehicles[size_t(id)].get();
  if (!original) return;
  SceneObject* at = spawnPoint.get();
  Vec3 p = at ? at->position() : object().position();
  Quat q = at ? at->rotation() : object().rotation();
  spawned = engine().instantiate(*original, p, q);
}

void CameraCulling::registerType() {
  TypeRegistry::global()
      .add<CameraCulling>("CameraCulling")
      .runtime("LayerIndex", &CameraCulling::LayerIndex)
      .field("defaultDistance", &CameraCulling::defaultDistance)
      .field("LayerID1", &CameraCulling::LayerID1)
      .field("LayerDistance1", &CameraCulling::LayerDistance1)
      .field("LayerID2", &CameraCulling::LayerID2)
      .field("LayerDistance2", &CameraCulling::LayerDistance2)
      .field("LayerID3", &CameraCulling::LayerID3)
      .field("LayerDistance3", &CameraCulling::LayerDistance3)
      .field("LayerID4", &CameraCulling::LayerID4)
      .field("LayerDistance4", &CameraCulling::LayerDistance4);
}

void CameraCulling::start() {
  Camera* cam = object().getComponent<Camera>();
  if (cam) cam->farClipPlane = defaultDistance;
  // Every layer starts at the default distance, so those not named below keep it.
  LayerIndex.assign(Camera::kLayerCount, defaultDistance);
  const std::pair<int, float> own[] = {
      {LayerID1, LayerDistance1}, {LayerID2, LayerDistance2}, {LayerID3, LayerDistance3}, {LayerID4, LayerDistance4}};
  // Entries are applied in order and the last one wins when IDs repeat. With the default fields
  // all four name layer 0, which ends at LayerDistance4, 300, while the other layers stay at 1000.
  for (auto [layer, distance] : own) {
    if (layer < 0 || layer >= Camera::kLayerCount) {
      Log::warnf("CameraCulling on \"{}\": layer {} is not a layer (0..31); left at the default", object().name(), layer);
      continue;
    }
    LayerIndex[size_t(layer)] = distance;
  }
  if (cam) cam->setLayerCullDistances(LayerIndex);
}

}  // namespace game
