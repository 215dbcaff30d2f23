/*
 * Keeps one list of lights, filled by onEnable and trimmed by onDisable, and picks the sun from it
 * when RenderSettings offers no live directional light.
 */
#include "engine/render/light.h"

#include "engine/render/render_settings.h"

namespace mp {

namespace {
std::vector<Ref<Light>>& live() {
  static std::vector<Ref<Light>> v;
  return v;
}
}  // namespace

void Light::onEnable() { live().emplace_back(this); }
void Light::onDisable() {
  // Entries whose light is already gone are swept out too.
  std::erase_if(live(), [this](const Ref<Light>& r) { return r.handle() == handle() || !r; });
}

std::vector<Light*> Light::allLights() {
  std::vector<Light*> out;
  for (auto& r : live())
    if (Light* l = r.get()) out.push_back(l);
  return out;
}

const std::vector<Ref<Light>>& Light::liveLights() { return live(); }

Light* Light::sun() {
  if (Light* s = RenderSettings::sun(); s && s->isActiveAndEnabled() && s->type == LightType::Directional) return s;
  Light* best = nullptr;
  // The strict comparison keeps the earlier light on a tie.
  for (auto& r : live())
    if (Light* l = r.get(); l && l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

}  // namespace mp
