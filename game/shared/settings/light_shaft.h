#pragma once
// Light shafts: see-through meshes that fade out as the viewer comes within
// `startDistance` and back in as it leaves, computed only while a camera sees
// them. LightManager hands every shaft one target. CenterLensFlare switches its
// renderer off while it is out of view.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/render/mesh_renderer.h"

namespace game {

class LightShaft;

class LightManager : public mp::Behaviour {
 public:
  mp::Ref<mp::SceneObject> target;
  std::vector<mp::Ref<LightShaft>> lighShaft;

  void start() override;
  void SetTarget(mp::SceneObject* val);
  static void registerType();
};

class LightShaft : public mp::Behaviour {
 public:
  mp::Ref<mp::SceneObject> target;  ///< the viewer
  mp::Ref<LightManager> manager;
  float startDistance = 100;  ///< metres: at or inside this the shaft fades out
  float fadeSpeed = 30;       ///< alpha units per second
  float distance = 0;         ///< metres to the viewer, last measured
  mp::Ref<mp::MeshRenderer> mr;
  bool canCompute = false;  ///< true while a camera sees the shaft

  void start() override;
  void update() override;
  void onBecameVisible() override { canCompute = true; }
  void onBecameInvisible() override { canCompute = false; }
  static void registerType();

 private:
  mp::Routine findPartners();
};

class CenterLensFlare : public mp::Behaviour {
 public:
  bool visible = false;

  void start() override;
  void update() override;
  void onBecameVisible() override;
  void onBecameInvisible() override;
  static void registerType();

 private:
  mp::MeshRenderer* flareRenderer() const;
};

}  // namespace game
