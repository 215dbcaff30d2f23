/*
 * Fades light shafts by distance and switches a lens flare off while it is out of view. A shaft
 * works only between its visible and invisible callbacks, when update() measures the way to the
 * main camera and moves the alpha of its material's tint. The flare disables its own renderer, so
 * its update() has to find out when to enable it again.
 */
#include "game/shared/settings/light_shaft.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"

namespace game {

namespace {
constexpr const char* kTint = "_TintColor";
}

void LightManager::registerType() {
  mp::TypeRegistry::global()
      .add<LightManager>("LightManager")
      .field("target", &LightManager::target)
      .field("lighShaft", &LightManager::lighShaft)
      .op("SetTarget", &LightManager::SetTarget);
}

// Fills only the manager's own target; the shafts get theirs from SetTarget() or findPartners().
void LightManager::start() { target = engine().find("Main Camera"); }

// While there is a main camera, a shaft's update() replaces this target with it.
void LightManager::SetTarget(mp::SceneObject* val) {
  for (auto& s : lighShaft)
    if (auto* shaft = s.get()) shaft->target = val;
}

void LightShaft::registerType() {
  mp::TypeRegistry::global()
      .add<LightShaft>("LightShaft")
      .field("target", &LightShaft::target)
      .field("manager", &LightShaft::manager)
      .field("startDistance", &LightShaft::startDistance)
      .field("fadeSpeed", &LightShaft::fadeSpeed)
      .field("mr", &LightShaft::mr)
      .runtime("distance", &LightShaft::distance)
      .runtime("canCompute", &LightShaft::canCompute);
}

void LightShaft::start() { startRoutine(findPartners()); }

// The target is set only at the end of the frame; until a shaft has one, update() does nothing.
mp::Routine LightShaft::findPartners() {
  mr = getComponent<mp::MeshRenderer>();
  co_await mp::EndOfFrame{};
  if (auto* cam = mp::Camera::main()) target = &cam->object();
}

void LightShaft::update() {
  // Checked before the camera is looked up, so a shaft without a target stays idle. Once it has
  // one, it follows changes of the main camera.
  if (!canCompute || !target.get()) return;
  if (auto* cam = mp::Camera::main()) target = &cam->object();
  auto* r = mr.get();
  if (!r) return;
  distance = glm::length(object().position() - target.get()->position());
  mp::Material& m = *r->material();
  const float a = m.getColor(kTint, mp::Color(1, 1, 1, 1)).a;
  float next = a;
  // Unclamped on purpose: the last step may overshoot 0 or 1, and there it stays.
  if (distance <= startDistance) {
    // At fadeSpeed 30 and 0.02 s a frame the step is 0.6: alpha goes 1, 0.4, -0.2 and then rests,
    // being no longer above 0.
    if (a > 0) next = a - fadeSpeed * mp::Time::deltaTime();
  } else if (a < 1) {
    next = a + fadeSpeed * mp::Time::deltaTime();
  }
  // Writes white with the new alpha, and only when the alpha has moved.
  if (next != a) m.setColor(kTint, mp::Color(1, 1, 1, next));
}

void CenterLensFlare::registerType() {
  mp::TypeRegistry::global().add<CenterLensFlare>("CenterLensFlare").runtime("visible", &CenterLensFlare::visible);
}

mp::MeshRenderer* CenterLensFlare::flareRenderer() const { return getComponentInParent<mp::MeshRenderer>(); }

void CenterLensFlare::start() {
  if (auto* r = flareRenderer()) visible = r->isVisible();
}

void CenterLensFlare::onBecameInvisible() {
  if (auto* r = flareRenderer()) r->setEnabled(false);
  visible = false;
}

void CenterLensFlare::onBecameVisible() {
  if (auto* r = flareRenderer()) r->setEnabled(true);
  visible = true;
}

// A switched-off renderer is never seen, so it would never report coming back
// into view: while off, the flare tests its bounds against the cameras itself.
void CenterLensFlare::update() {
  auto* r = flareRenderer();
  // Goes on only for a flare that is both switched off and out of view.
  if (!r || r->enabled() || visible) return;
  const mp::Bounds b = r->worldBounds();
  for (mp::Camera* cam : mp::Camera::allCameras()) {
    const mp::Mat4 vp = cam->projectionMatrix() * cam->viewMatrix();
    for (int i = 0; i < 8; ++i) {
      // The three bits of i choose min or max per axis: i = 5 takes max x, min y and max z.
      mp::Vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
      mp::Vec4 c = vp * mp::Vec4(corner, 1);
      // In clip space a point is within the sides when x and y lie between -w and w, and before
      // the far plane when z is at most w. With a perspective camera, w above 0 means in front of
      // it.
      if (c.w > 0 && std::abs(c.x) <= c.w && std::abs(c.y) <= c.w && c.z <= c.w) {
        onBecameVisible();
        return;
      }
    }
  }
}

}  // namespace game
