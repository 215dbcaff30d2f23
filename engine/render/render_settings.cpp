/*
 * Keeps the scene-wide look in process-wide statics, which reset() puts back to the same defaults
 * as their initialisers, so a changed default has to be changed in both places.
 */
#include "engine/render/render_settings.h"

#include <algorithm>

#include "engine/render/light.h"

namespace mp {

std::shared_ptr<Material> RenderSettings::skybox;
Color RenderSettings::ambientLight{0.21f, 0.23f, 0.26f, 1};
float RenderSettings::exposure = 1;
bool RenderSettings::fog = false;
Color RenderSettings::fogColor{0.5f, 0.5f, 0.5f, 1};
FogMode RenderSettings::fogMode = FogMode::ExponentialSquared;
float RenderSettings::fogDensity = 0.01f;
float RenderSettings::fogStartDistance = 0;
float RenderSettings::fogEndDistance = 300;
namespace {
// A handle, not a Ref<Light>: it may outlive its engine and is type-checked on use.
Handle gSun;
}  // namespace

void RenderSettings::setSun(Light* light) { gSun = light ? light->handle() : Handle{}; }
Light* RenderSettings::sun() { return dynamic_cast<Light*>(detail::resolveHandle(gSun)); }

// Weighs the sky colour's channels into one brightness and ramps it down: 0.12 or brighter gives
// 0, 0.04 or darker gives 1, and a grey of 0.08 gives (0.12 - 0.08) / 0.08 = 0.5.
float RenderSettings::nightAmount() {
  if (!skybox) return 0;
  const Color c = skybox->getColor("_SkyColor", skybox->color());
  const float light = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
  return std::clamp((0.12f - light) / 0.08f, 0.0f, 1.0f);
}

void RenderSettings::reset() {
  skybox.reset();
  ambientLight = Color(0.21f, 0.23f, 0.26f, 1);
  exposure = 1;
  fog = false;
  fogColor = Color(0.5f, 0.5f, 0.5f, 1);
  fogMode = FogMode::ExponentialSquared;
  fogDensity = 0.01f;
  fogStartDistance = 0;
  fogEndDistance = 300;
  gSun = {};
}

}  // namespace mp
