/*
 * Keeps one sphere placed in front of the camera on the same object, moving it each frame and
 * removing it when the behaviour is disabled.
 */
#include "game/shared/settings/example_class.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace game {

void ExampleClass::registerType() { mp::TypeRegistry::global().add<ExampleClass>("ExampleClass"); }

// After the camera has moved this frame, so the aid sits on its near plane.
void ExampleClass::lateUpdate() {
  if (!sceneView) return;
  auto* cam = getComponent<mp::Camera>();
  if (!cam) return;
  // Made on the first frame that needs it, and again after onDisable() has cleared aid_.
  if (!aid_.get()) {
    mp::SceneObject* o = engine().createObject("Scene View Aid");
    auto* r = o->addComponent<mp::MeshRenderer>();
    r->primitive = mp::PrimitiveType::Sphere;
    r->castShadows = false;
    r->setSharedMaterial(std::make_shared<mp::Material>(mp::MaterialKind::Unlit, mp::Color(1, 0.92f, 0.016f, 1)));
    // A diameter of 2 * 0.1 = 0.2, for a sphere primitive one unit across.
    o->setLocalScale(mp::Vec3(2 * kRadius));
    aid_ = o;
  }
  aid_.get()->setPosition(cam->screenToWorldPoint(mp::Vec3(100, 100, cam->nearClipPlane)));
}

// The sphere is an object of its own, so it has to be destroyed explicitly.
void ExampleClass::onDisable() {
  if (auto* o = aid_.get()) engine().destroy(o);
  aid_ = nullptr;
}

}  // namespace game
