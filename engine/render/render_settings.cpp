/*
 * Holds the scene-wide look as static state that the whole process shares; reset() writes the same
 * values the definitions start with, so the two lists have to change together.
 */
#include "engine/render/render_settings.h"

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
// Resolves the stored handle on each call, so the result is null once the handle no longer leads
// to a Light.
Light* RenderSettings::sun() { return dynamic_cast<Light*>(detail::resolveHandle(gSun)); }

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
