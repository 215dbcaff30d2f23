#pragma once
// Content's way to set RenderSettings: a scene carries one of these, and it
// applies its values when it wakes.

#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"

namespace mp {

class SceneRenderSettings : public Component {
 public:
  AssetRef<Material> skybox;
  Color ambientLight{0.21f, 0.23f, 0.26f, 1};
  float exposure = 1;             ///< linear light scale before mapping to the screen, 0.1..8
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;       ///< per metre, 0..1
  float fogStartDistance = 0;     ///< metres
  float fogEndDistance = 300;     ///< metres
  Ref<Light> sun;

  void awake() override;
};

}  // namespace mp
