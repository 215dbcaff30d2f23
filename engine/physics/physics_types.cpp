/*
 * Enters the body, collider, wheel and joint components in the type registry by calling each one's
 * own registerType.
 */
#include "engine/physics/physics_types.h"

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/terrain_collider.h"
#include "engine/physics/wheel_collider.h"

namespace mp {

void registerPhysicsTypes() {
  Rigidbody::registerType();
  // MeshCollider names Collider as its base when it registers, so the base goes in ahead of it.
  Collider::registerType();
  BoxCollider::registerType();
  SphereCollider::registerType();
  CapsuleCollider::registerType();
  MeshCollider::registerType();
  TerrainCollider::registerType();
  WheelCollider::registerType();
  ConfigurableJoint::registerType();
}

}  // namespace mp
