#pragma once
// The physics service: a Bullet dynamics world plugged into the engine as a
// system. Every physicsStep runs exactly one step of `dt` (no substeps and no
// clock of its own), in this order:
//   prepare   bodies, colliders and joints that entered, left or changed are
//             (re)built; poses moved by code are pushed to Bullet
//   air drag  on bodies with a drag area
//   wheels    suspension rays, loads (anti-roll bars included), tyre forces
//   step      Bullet's step
//   sync      body poses written to their objects
//   callbacks trigger enter/stay/exit and collision enter, in a fixed order
// Everything is kept in vectors in the order it entered the world, so the same
// scene gives the same result every run.
//
// Callbacks go to the active, enabled behaviours of each collider's object and
// of its body's object (when that is another object). Stay runs every step
// after the enter while the two overlap. A collider that leaves the world
// (deactivated, disabled, destroyed) drops its pairs without an exit, and no
// callback reaches an object being destroyed.
//
// Filtering: a pair is considered when the two objects' layers collide in the
// layer matrix and, for solid pairs, one side is a dynamic body; for trigger
// pairs, one side has a body (dynamic or kinematic). Layers are read when a
// pair first comes near; change the matrix, not layers, while running.
//
// Components find the world when they are enabled (Engine::system); add the
// world to the engine before creating physics objects, and before the renderer
// when bodies interpolate. The world must outlive the engine's objects.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/system.h"
#include "engine/physics/collision.h"
#include "engine/physics/raycast_hit.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;
class btVector3;
class btPersistentManifold;

namespace mp {

class Engine;
class Rigidbody;
class Collider;
class WheelCollider;
class ConfigurableJoint;

namespace detail {
struct BulletParts;
struct CastResult;
}

class PhysicsWorld final : public System {
 public:
  /// Standard gravity, m/s^2, along -Y.
  static constexpr float kGravity = 9.81f;
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
  static constexpr int kLayerCount = 32;

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void physicsStep(Engine& engine, float dt) override;
  void render(Engine& engine) override;

  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);

  /// Whether objects on layers a and b (0..31) collide; all pairs do by default.
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;

  /// The nearest collider hit by a ray from origin along direction (need not be
  /// unit) within maxDistance metres, on a layer in layerMask.
  [[nodiscard]] bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                             RaycastHit& hit, bool hitTriggers = false);
  /// Like raycast, with a sphere of `radius` metres swept along the ray.
  [[nodiscard]] bool sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                uint32_t layerMask, RaycastHit& hit, bool hitTriggers = false);

  /// Steps run since the world was made.
  long stepCount() const { return steps_; }
  size_t bodyCount() const { return bodies_.size() - bodyGaps_; }

 private:
  friend class Rigidbody;
  friend class Collider;
  friend class WheelCollider;
  friend class ConfigurableJoint;
  friend struct detail::BulletParts;

  struct PairRecord {
    uint64_t key = 0;
    Ref<Collider> a, b;
    bool trigger = false;
  };
  enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
  struct Candidate {
    uint64_t key;
    Collider* a;  ///< lower id
    Collider* b;
    bool trigger;
    const btPersistentManifold* manifold;
    bool aIsBody0;
    int order;  ///< manifold index: ties keep Bullet's order
  };
  struct Event {
    EventKind kind;
    Ref<Collider> a, b;
    Collision forA, forB;  ///< collision events only
  };

  // Membership, called by the components' onEnable/onDisable.
  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addWheel(WheelCollider& w);
  void removeWheel(WheelCollider& w);
  void addJoint(ConfigurableJoint& j);
  void removeJoint(ConfigurableJoint& j);
  void markStructureDirty() { structureDirty_ = true; }
  void markWheelMoved() { ++wheelLayout_; }
  /// Rebuilds one body's compound and mass at once (a setting changed).
  void rebuildBody(Rigidbody& rb);

  // Stages of a step.
  void adoptExisting(Engine& engine);
  void prepare();
  void resolveColliders();
  void detachCollider(Collider& c);
  void attachStandalone(Collider& c);
  void syncJoints();
  void pushPoses();
  void applyAirDrag();
  void runWheels(float dt);
  /// Closes the gaps left by removed wheels, keeping the order the step runs them in.
  void compactWheels();
  /// The same for removed bodies and colliders: every pass over those lists
  /// outside the removals themselves runs after this.
  void closeGaps();
  void syncPoses(Engine& engine);
  void shortenSleepDelay(Rigidbody& rb);
  void collectPairs();
  void dispatchEvents();
  void deliver(Collider& receiver, Collider& other, EventKind kind, const Collision* collision);

  // Helpers.
  Rigidbody* ownerOf(const Collider& c) const;
  /// The collider a collision object stands for (a body: its child `index`).
  static Collider* colliderFromObject(const btCollisionObject* o, int index);
  bool castRay(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
               const Rigidbody* exclude, RaycastHit& hit);
  /// The suspension rays of wheels [first, end), placed this step: one broadphase walk per body.
  void castWheelRays(size_t first, size_t end);
  /// Loads, anti-roll bars and forces of wheels [first, end), whose rays are cast; each
  /// anti-roll pair and every wheel of a body lies inside the range.
  void runWheelForces(size_t first, size_t end, float dt);
  static void resetWheelSums(Rigidbody& rb);
  /// Fills `hit` from a ray's nearest hit; false for none.
  static bool rayHit(const detail::CastResult& best, const btVector3& from, const btVector3& to, float maxDistance,
                     RaycastHit& hit);
  /// Fills `hit` from a cast's result; false when no collider stands behind it.
  static bool fillHit(Collider* c, const btVector3& point, const btVector3& normal, float distance, RaycastHit& hit);
  Collider* colliderOf(const btCollisionObject* o, const btPersistentManifold& m, int side) const;
  void dropPairsOf(const Collider& c);
  void dropJointsOf(const Rigidbody& rb);
  void writeDisplayPose(Rigidbody& rb, float alpha);
  float interpolationAlpha() const;
  Collision makeCollision(const btPersistentManifold& m, Collider& self, Collider& other, bool selfIsBody0) const;

  std::unique_ptr<detail::BulletParts> bt_;
  Vec3 gravity_{0, -kGravity, 0};
  std::array<uint32_t, kLayerCount> layerMasks_;
  bool layersChanged_ = false;
  Engine* engine_ = nullptr;
  bool adopted_ = false;
  bool structureDirty_ = false;
  long steps_ = 0;
  uint64_t bodyVersion_ = 1;  ///< changes whenever a body enters or leaves
  uint32_t nextColliderId_ = 1;

  std::vector<Rigidbody*> bodies_;    ///< in the order added; removed ones leave nullptr until closeGaps
  std::vector<Collider*> colliders_;  ///< the same
  size_t bodyGaps_ = 0, colliderGaps_ = 0;
  std::vector<WheelCollider*> wheels_;  ///< in the order added; removed ones leave nullptr until compactWheels
  bool wheelGaps_ = false;
  std::vector<ConfigurableJoint*> joints_;
  std::vector<PairRecord> pairs_, nextPairs_;  ///< sorted by key
  std::vector<Candidate> candidates_;
  std::vector<Event> events_;
  std::vector<Rigidbody*> wheelBodies_;
  uint64_t wheelPass_ = 0;  ///< counts checks of the wheel list, to find a body met twice in one
  uint64_t wheelLayout_ = 1;  ///< changes whenever a wheel enters, leaves or moves in the tree
  uint64_t checkedWheelLayout_ = 0, checkedBodyVersion_ = 0;  ///< as of the last check
  bool wheelsTogether_ = false;  ///< at that check: each body's wheels next to each other in wheels_
  std::vector<Rigidbody*> wheelOwners_;  ///< at that check: each wheel's attachedRigidbody()
  std::vector<Ref<Component>> receivers_;
};

}  // namespace mp
