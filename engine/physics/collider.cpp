/*
 * Keeps a collider's place in the physics world in step with its component life: enabling adds it,
 * disabling or destruction removes it, and world_ tells whether it is in. Setters store the value
 * and flag the rebuild through changed().
 */
#include "engine/physics/collider.h"

#include <btBulletCollisionCommon.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_world.h"

namespace mp {

Collider::Collider() = default;

Collider::~Collider() {
  if (world_) world_->removeCollider(*this);
}

void Collider::registerType() {
  TypeRegistry::global()
      .add<Collider>("Collider")
      .field("isTrigger", &Collider::isTrigger_)
      .field("center", &Collider::center_);
}

void Collider::onEnable() {
  if (world_) return;
  if (auto* w = engine().system<PhysicsWorld>()) w->addCollider(*this);
}

void Collider::onDisable() {
  if (world_) world_->removeCollider(*this);
}

void Collider::onParentChanged() {
  if (!world_) return;
  // A local copy, so the re-add does not rely on world_ outlasting the removal.
  PhysicsWorld* w = world_;
  w->removeCollider(*this);
  w->addCollider(*this);
}

void Collider::setTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  changed();
}

void Collider::setCenter(Vec3 c) {
  center_ = c;
  changed();
}

void Collider::changed() {
  dirty_ = true;
  if (world_) world_->markStructureDirty();
}

}  // namespace mp
