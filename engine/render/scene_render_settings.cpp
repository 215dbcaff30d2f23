/*
 * Copies one component's values into the shared RenderSettings on waking and replaces every
 * setting, so the last such component to wake wins.
 */
#include "engine/render/scene_render_settings.h"

#include <algorithm>

namespace mp {

void SceneRenderSettings::awake() {
  RenderSettings::skybox = skybox.ptr;
  RenderSettings::ambientLight = ambientLight;
  // An exposure of 20 is applied as 8.
  RenderSettings::exposure = std::clamp(exposure, 0.1f, 8.0f);
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogMode = fogMode;
  RenderSettings::fogDensity = std::clamp(fogDensity, 0.0f, 1.0f);
  RenderSettings::fogStartDistance = fogStartDistance;
  RenderSettings::fogEndDistance = fogEndDistance;
  RenderSettings::setSun(sun.get());
}

}  // namespace mp
