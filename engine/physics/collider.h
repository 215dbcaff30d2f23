#pragma once
// The shape of a scene object for contacts, triggers and casts. A solid
// collider joins the compound of the nearest body on its object or an
// ancestor; with no body anywhere above it, it is static. A trigger reports
// overlaps (onTriggerEnter/Stay/Exit) and is never pushed or pushes.
//
// Shapes are built when the collider enters the world and rebuilt when one of
// its settings changes through a setter. Bad content (a mesh index out of
// range, a negative size) is reported with the object's path and the shape is
// left out.

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics_proxy.h"

class btCollisionShape;
class btCollisionObject;
class btCollisionDispatcher;
struct btBroadphasePair;
struct btDispatcherInfo;

namespace mp {

class PhysicsWorld;
class Rigidbody;

namespace detail {
/// A built shape and where its origin sits relative to the collider's centre.
struct ShapeBuild {
  std::shared_ptr<btCollisionShape> shape;
  Vec3 offset{0};
  std::string error;  ///< set when the content cannot make a shape
};
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
}  // namespace detail

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  static void registerType();

  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);
  /// Offset of the shape in the object's own axes, metres.
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c);
  /// The body this collider moves with; null when static or not in a world.
  Rigidbody* attachedRigidbody() const { return owner_; }
  bool inWorld() const { return world_ != nullptr; }

  void onEnable() override;
  void onDisable() override;
  /// Joins the body of its new nearest ancestor (or stands alone).
  void onParentChanged() override;

 protected:
  /// The shape at the given absolute scale; solid shapes on dynamic bodies must be convex.
  virtual detail::ShapeBuild buildShape(Vec3 scale, bool onBody) const = 0;
  /// A setting changed: rebuild at the next step.
  void changed();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;
  friend void detail::nearCallback(btBroadphasePair&, btCollisionDispatcher&, const btDispatcherInfo&);

  detail::Proxy proxy_;
  bool isTrigger_ = false;
  Vec3 center_{0};

  PhysicsWorld* world_ = nullptr;
  Rigidbody* owner_ = nullptr;
  uint32_t id_ = 0;  ///< unique while in the world; orders contact pairs
  size_t worldSlot_ = 0;  ///< index in the world's collider list, so leaving it is O(1)
  detail::ShapeBuild shape_;
  bool shapeOnBody_ = false;  ///< shape_ was built for a body (convex)
  bool dirty_ = true;
  /// Static colliders and triggers have a collision object of their own.
  std::unique_ptr<btCollisionObject> standalone_;
  uint32_t syncedPoseVersion_ = 0;
  long movedAtStep_ = -1;  ///< the world step that last placed standalone_
};

}  // namespace mp
