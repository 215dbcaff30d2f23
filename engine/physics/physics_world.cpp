/*
 * Steps a Bullet world for the scene's bodies, colliders, wheels and joints, and answers ray and
 * sphere casts. Adding a component only records it and raises flags; prepare later builds shapes,
 * bodies and constraints in that order, because each refers to the ones before. physicsStep then
 * pushes scene poses into Bullet, applies drag and wheel forces, simulates, writes poses back and
 * turns manifolds into callbacks. Filters, casts and callbacks find the component through the
 * Proxy behind each object's user pointer. Removed entries stay as nulls in the lists until
 * closeGaps or compactWheels runs.
 */
#include "engine/physics/physics_world.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/box_terrain_contact.h"
#include "engine/physics/body_build.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/collider.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/exact_cast.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace mp {

namespace detail {

/// Bullet's pieces, declared in the order they must be built.
struct BulletParts {
  /// Our pair rules instead of Bullet's group masks (see the class comment).
  struct Filter final : btOverlapFilterCallback {
    // Set by the PhysicsWorld constructor before an object can be added; the filter dereferences
    // it without a check.
    PhysicsWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };

  /// Static objects (triggers included, which never sleep) move only through
  /// pushPoses, which refreshes their bounds there: the step skips them.
  struct World final : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Bullet finds a leaving body in its list of moving bodies by a search from
    // the front, which makes removing a scene's n bodies n^2. Each body keeps
    // its place in that list (user index 2) instead; the list changes exactly
    // as Bullet's own removal changes it, so steps keep their order.
    void addRigidBody(btRigidBody* body) override {
      // The base call comes first: notePlace reads the end of the moving list, which is where
      // Bullet has just appended the body.
      btDiscreteDynamicsWorld::addRigidBody(body);
      notePlace(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
      btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
      notePlace(body);
    }
    // Removes in constant time by moving the last body into the freed place. With five moving
    // bodies, removing the one at 1 swaps the one at 4 into 1, pops the end and renumbers the
    // moved body to 1.
    void removeRigidBody(btRigidBody* body) override {
      auto& moving = m_nonStaticRigidBodies;
      const int i = body->getUserIndex2();
      // The index is trusted only if the list really holds this body there; a stale or foreign
      // index falls through to the search.
      if (i >= 0 && i < moving.size() && moving[i] == body) {
        const int last = moving.size() - 1;
        moving.swap(i, last);
        moving.pop_back();
        // When the removed body was itself last, nothing moved and there is nobody to renumber.
        if (i < last) moving[i]->setUserIndex2(i);
      } else if (i >= 0 || !body->isStaticObject()) {
        moving.remove(body);  // placed by someone else: Bullet's search
      }
      body->setUserIndex2(-1);
      // Calls the grandparent's removal on purpose: btDiscreteDynamicsWorld's own
      // removeCollisionObject hands rigid bodies back to removeRigidBody, which would recurse.
      btCollisionWorld::removeCollisionObject(body);
    }
    // Bullet puts only non-static bodies in the moving list, so a body that is not at its end
    // after being added gets -1, meaning no place.
    void notePlace(btRigidBody* body) {
      const int n = m_nonStaticRigidBodies.size();
      body->setUserIndex2(n > 0 && m_nonStaticRigidBodies[n - 1] == body ? n - 1 : -1);
    }
    void updateAabbs() override {
      for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        // A trigger riding on a body is flagged static and kinematic at once, so the kinematic
        // test is what gets its bounds refreshed here after pushPoses has moved it.
        if (o->isActive() && (!o->isStaticObject() || o->isKinematicObject())) updateSingleAabb(o);
      }
    }
  };

  /// Knows its world, for the near callback.
  struct Dispatcher final : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    // nearCallback receives only the dispatcher, so this is its way to the step count.
    PhysicsWorld* world = nullptr;
  };

  btDefaultCollisionConfiguration config;
  BoxTerrainAlgorithm::CreateFunc boxOnTerrain, terrainUnderBox;  ///< outlive the dispatcher that holds them
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  World world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;

  // Scratch of the wheel rays, kept from step to step.
  struct WheelRay {
    btVector3 from, to;
    // False for a wheel without a body or without a valid ray; the later passes of castWheelRays
    // skip it.
    bool cast = false;
  };
  /// The rays of one body's wheels: one broadphase walk by their common bounds.
  struct WheelBatch {
    Rigidbody* body;
    btVector3 lo, hi;
    size_t first, count;  ///< in batchOrder
  };
  /// An object under a batch's bounds, with the tree volume it was found by.
  struct Found {
    const btCollisionObject* object;
    // Points into the broadphase tree, so it holds only until an object is added, removed or has
    // its bounds changed. castWheelRays fills and uses the list within one batch, with no such
    // change between.
    const btDbvtVolume* volume;
  };
  std::vector<WheelRay> wheelRays;  ///< by wheel index from the first wheel cast together
  std::vector<WheelBatch> wheelBatches;
  std::vector<size_t> batchOrder;  ///< wheel indices, batch by batch, each in wheel order
  std::vector<Found> found = [] {
    std::vector<Found> v;
    v.reserve(64);  // room for a crowded spot, so driving into one does not grow it mid-play
    return v;
  }();
};

namespace {

// What the pair filter needs to know about one object. An object without a proxy keeps the
// defaults: no body, not dynamic, layer 0.
struct Side {
  const Rigidbody* body = nullptr;
  bool dynamic = false;
  bool trigger = false;
  int layer = 0;
};

Side sideOf(const btBroadphaseProxy* p) {
  auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
  auto* proxy = static_cast<const Proxy*>(o->getUserPointer());
  Side s;
  if (!proxy) return s;
  // A body's compound holds only solid colliders, so the trigger flag stays false, and the body's
  // own layer counts for all its children.
  if (proxy->body) {
    s.body = proxy->body;
    s.dynamic = !proxy->body->isKinematic();
    s.layer = proxy->body->object().layer();
  } else if (proxy->collider) {
    // A standalone trigger can still belong to a body; a static collider has none and so is never
    // dynamic.
    s.body = proxy->collider->attachedRigidbody();
    s.dynamic = s.body && !s.body->isKinematic();
    s.trigger = proxy->collider->isTrigger();
    s.layer = proxy->collider->object().layer();
  }
  return s;
}

}  // namespace

// Decides whether the broadphase keeps a pair at all. Bullet asks when the pair forms, not on each
// step, so a change in layer rules takes effect only once the proxies are refreshed in prepare.
bool BulletParts::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  Side a = sideOf(p0), b = sideOf(p1);
  // Keeps a body from meeting its own triggers.
  if (a.body && a.body == b.body) return false;
  if (!world->layersCollide(a.layer, b.layer)) return false;
  // A trigger needs a body on at least one side, and a kinematic one is enough. A trigger against
  // static ground, or two triggers without bodies, make no pair.
  if (a.trigger || b.trigger) return a.body || b.body;
  // Solid pairs need a dynamic side: kinematic against kinematic or static has nothing that
  // contacts could push.
  return a.dynamic || b.dynamic;
}

/// A trigger never sleeps, so Bullet would test it against a body asleep inside
/// it on every step. Neither moves, so the pair's last manifold still holds
/// (and its stays go on): the test runs again once the body wakes or the
/// trigger is moved.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  // Without an algorithm the pair has not been tested yet, so there is no earlier manifold to rely
  // on and the full test must run.
  if (pair.m_algorithm) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto* p0 = static_cast<const Proxy*>(o0->getUserPointer());
    auto* p1 = static_cast<const Proxy*>(o1->getUserPointer());
    // Tells whether one side is a trigger that was not placed in this step and the other a body at
    // rest. pushPoses stamps movedAtStep_ before the simulation and steps_ grows only after it, so
    // an equal count means the trigger moved just now.
    auto still = [&](const btCollisionObject* trigger, const Proxy* tp, const btCollisionObject* other, const Proxy* op) {
      return tp && tp->collider && tp->collider->isTrigger() && op && op->body && !other->isActive() &&
             tp->collider->movedAtStep_ != static_cast<const BulletParts::Dispatcher&>(d).world->stepCount() &&
             trigger != other;
    };
    // Either object may be the trigger, so both orders are tried. Returning early leaves the
    // manifold's points as they were, and collectPairs goes on reporting them.
    if (still(o0, p0, o1, p1) || still(o1, p1, o0, p0)) return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

// Solves (1-d)^dt = 1/(1 + drag*dt) for d. With drag 0.5 and dt 0.02, 1.01^-50 is about 0.608, so
// d is about 0.392, and one step scales velocity by 0.608^0.02 = 0.990 = 1/1.01. dt must be above
// zero, as the exponent divides by it.
float dampingFromDrag(float drag, float dt) {
  if (drag <= 0) return 0;
  return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

Pose scenePose(const SceneObject& o) { return {o.position(), o.rotation()}; }

// The child's pose in the parent's rotated axes, taken from world positions, so scale in the
// hierarchy is already in the offset. Parent at (10,0,0) unrotated and child at (12,1,0) give
// (2,1,0).
Pose relativePose(const SceneObject& parent, const SceneObject& child) {
  Quat inv = glm::inverse(parent.rotation());
  return {inv * (child.position() - parent.position()), glm::normalize(inv * child.rotation())};
}

// Mirrored objects have negative scale; shapes are built and placed with its magnitude.
Vec3 absScale(const SceneObject& o) { return glm::abs(o.lossyScale()); }

// The centre is in unscaled object units and is scaled here, while the build's offset is added as
// it stands. Centre (0,1,0) at scale 2 with no offset gives (0,2,0).
Pose shapeLocal(const Collider& c, Vec3 scale, Vec3 offset) { return {c.center() * scale + offset, Quat(1, 0, 0, 0)}; }

/// The object pose of a body as the physics has it.
Pose physicsObjectPose(const btRigidBody& b, Vec3 com) {
  // Bullet places a body by its centre of mass, so the object's origin lies back by `com` along
  // the body's axes. An unrotated body at y = 1 with com.y = -0.5 has its object at y = 1.5.
  return toPose(b.getWorldTransform()) * Pose{-com, Quat(1, 0, 0, 0)};
}

// Puts the smaller id in the high half, so the order of the arguments does not matter: (7, 3) and
// (3, 7) both give 3 << 32 | 7. dropPairsOf takes the halves apart again.
uint64_t pairKey(uint32_t a, uint32_t b) { return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a; }

/// Ray and sweep filtering shared by the casts.
struct CastFilter {
  uint32_t mask = PhysicsWorld::kAllLayers;
  bool hitTriggers = false;
  const Rigidbody* exclude = nullptr;

  // Rejects objects without a proxy. Layers must be 0..31 here, since they are used as a shift
  // count.
  bool accepts(const btCollisionObject* o) const {
    auto* p = static_cast<const Proxy*>(o->getUserPointer());
    if (!p) return false;
    // For a body the whole compound is accepted or refused by the body's layer, whatever layers
    // its child colliders' objects have.
    if (p->body) {
      if (p->body == exclude) return false;
      return mask & (1u << p->body->object().layer());
    }
    if (!p->collider) return false;
    if (p->collider->isTrigger() && !hitTriggers) return false;
    // A body's triggers are separate objects, so excluding the body has to exclude them here as
    // well.
    if (exclude && p->collider->attachedRigidbody() == exclude) return false;
    return mask & (1u << p->collider->object().layer());
  }
};

/// Each candidate the broadphase hands over that passes the filter is cast
/// against here, exactly (see exact_cast.h); Bullet's own narrow phase is skipped.
/// A ray's candidates from the broadphase by the ray's bounds: for the short
/// rays of wheels a box test per tree node is cheaper than Bullet's ray test,
/// and every object the ray meets is among them. Each is cast against exactly.
struct RayBoundsCallback final : btBroadphaseAabbCallback {
  CastFilter filter;
  btVector3 from, to;
  // Starts at fraction 1, the full length of the ray, and is tightened by each nearer hit.
  CastResult best;
  RayBoundsCallback(const btVector3& a, const btVector3& b) : from(a), to(b) {}
  // Candidates arrive in tree order, not by distance along the ray, so a hit does not end the
  // walk; `best` settles which is nearest.
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (filter.accepts(o)) castAgainstShape(*o, *o->getCollisionShape(), o->getWorldTransform(), from, to, 0, -1, best);
    return true;
  }
};

/// Every object under a batch's bounds that passes the filter, in the tree's
/// order; a wheel then keeps those whose tree volume meets its own ray's bounds,
/// which are the objects (and the order) its own walk would have met.
struct FoundCallback final : btBroadphaseAabbCallback {
  CastFilter filter;
  std::vector<BulletParts::Found>* found = nullptr;
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // The cast to btDbvtProxy holds because the world's broadphase is a btDbvtBroadphase, whose
    // proxies carry their tree leaf.
    if (filter.accepts(o)) found->push_back({o, &static_cast<const btDbvtProxy*>(proxy)->leaf->volume});
    return true;
  }
};

/// The ray's ends, as every cast takes them; false for no ray.
bool rayEnds(Vec3 origin, Vec3 direction, float maxDistance, btVector3& from, btVector3& to) {
  // The direction need not be a unit vector: (0,0,4) with maxDistance 10 ends 10 metres away, not
  // 40. A near-zero direction is refused before the division, and the negated comparison also
  // refuses a NaN distance. On false, `from` and `to` are left untouched.
  float len = glm::length(direction);
  if (len < 1e-9f || !(maxDistance > 0)) return false;
  Vec3 dir = direction / len;
  from = toBt(origin);
  to = toBt(origin + dir * maxDistance);
  return true;
}

// Takes the minimum and maximum per axis, so a ray pointing down or backwards still gives lo <=
// hi.
void rayBounds(const btVector3& from, const btVector3& to, btVector3& lo, btVector3& hi) {
  lo = from;
  hi = from;
  lo.setMin(to);
  hi.setMax(to);
}

// Sweeps a sphere through Bullet's broadphase but does the exact cast inside needsCollision. That
// method is const in Bullet, which is why `best` is mutable.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
  CastFilter filter;
  btVector3 from, to;
  double radius = 0;
  mutable CastResult best;
  SweepCallback(const btVector3& a, const btVector3& b, double r) : from(a), to(b), radius(r) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (filter.accepts(o)) castAgainstShape(*o, *o->getCollisionShape(), o->getWorldTransform(), from, to, radius, -1, best);
    // Refusing every candidate keeps Bullet from running its own convex cast, so addSingleResult
    // is not reached by the sweep.
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult&, bool) override { return 1; }
};

}  // namespace detail

using detail::Pose;
using detail::toBt;
using detail::toVec;

namespace {
/// Largest separation, metres, at which a solid pair already counts as touching.
constexpr float kTouchDistance = 0.0f;
// glm's constructor order puts w first, so this is no rotation.
constexpr Quat kIdentity{1, 0, 0, 0};

/// Grows a per-step list ahead of need, so that steady steps reuse its memory.
template <class V> void keepRoom(V& list, size_t need) {
  // Reserves twice the need, and at least 16: a need of 3 gives room for 16, a need of 20 gives
  // 40. The size is unchanged, but a reserve moves the elements, so references into the list do
  // not survive it.
  if (list.capacity() < need) list.reserve(std::max<size_t>(2 * need, 16));
}
}  // namespace

namespace detail {
bool bulletMemoryInstalled();
}

// Wires filter, near callback and algorithms before any object can enter, since pairs formed
// earlier would follow Bullet's own rules.
PhysicsWorld::PhysicsWorld() : bt_(std::make_unique<detail::BulletParts>()) {
  (void)detail::bulletMemoryInstalled();
  receivers_.reserve(16);
  layerMasks_.fill(kAllLayers);
  bt_->filter.world = this;
  bt_->dispatcher.world = this;
  bt_->dispatcher.setNearCallback(&detail::nearCallback);
  // The algorithm table is looked up by the ordered pair of shape types, so both orders are
  // registered. The flag tells the second one that the box is body1.
  bt_->terrainUnderBox.m_swapped = true;
  bt_->dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, TERRAIN_SHAPE_PROXYTYPE, &bt_->boxOnTerrain);
  bt_->dispatcher.registerCollisionCreateFunc(TERRAIN_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &bt_->terrainUnderBox);
  bt_->world.getPairCache()->setOverlapFilterCallback(&bt_->filter);
  // Bullet copies the world's gravity into a body as it is added, which is why bodies without
  // gravity are zeroed again after every add.
  bt_->world.setGravity(toBt(gravity_));
  // Static objects move only through us; we refresh their bounds ourselves.
  bt_->world.setForceUpdateAllAabbs(false);
  bt_->world.getSolverInfo().m_numIterations = 10;
}

// Components can outlive the world, so each is stripped of its Bullet objects and its world_
// pointer. Constraints go first because they refer to bodies, and each body goes before the
// compound it points at.
PhysicsWorld::~PhysicsWorld() {
  for (auto* j : joints_) {
    if (j->constraint_) bt_->world.removeConstraint(j->constraint_.get());
    j->constraint_.reset();
    j->bodyA_ = j->bodyB_ = nullptr;
    j->world_ = nullptr;
  }
  // The two loops below dereference every entry, so the nulls left by removals must go first.
  closeGaps();
  for (auto* rb : bodies_) {
    if (rb->body_ && rb->body_->isInWorld()) bt_->world.removeRigidBody(rb->body_.get());
    rb->body_.reset();
    rb->compound_.reset();
    rb->solids_.clear();
    rb->ownedColliders_ = 0;
    rb->world_ = nullptr;
  }
  for (auto* c : colliders_) {
    if (c->standalone_) bt_->world.removeCollisionObject(c->standalone_.get());
    c->standalone_.reset();
    c->owner_ = nullptr;
    c->world_ = nullptr;
  }
  for (auto* w : wheels_)
    if (w) w->world_ = nullptr;
  if (auto* e = Engine::currentOrNull()) e->removeSystem(this);
}

// Bullet writes the new gravity into its awake bodies, including those that opted out, so these
// are set back to zero afterwards.
void PhysicsWorld::setGravity(Vec3 g) {
  gravity_ = g;
  bt_->world.setGravity(toBt(g));
  closeGaps();
  for (auto* rb : bodies_)
    if (rb->body_ && !rb->useGravity_) rb->body_->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    Log::warnf("PhysicsWorld::setLayerCollision: layers {} and {} must be 0..31; ignored", a, b);
    return;
  }
  // Both masks are changed so that the table stays symmetric: switching off 3 and 5 clears bit 5
  // of mask 3 and bit 3 of mask 5.
  auto set = [&](int x, int y) {
    if (collide) layerMasks_[size_t(x)] |= 1u << y;
    else layerMasks_[size_t(x)] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
  // Pairs already in the broadphase were accepted under the old rules; prepare makes them be asked
  // about again.
  layersChanged_ = true;
}

// One mask is enough because setLayerCollision keeps the table symmetric. A layer out of range
// collides with nothing.
bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return layerMasks_[size_t(a)] & (1u << b);
}

// --- membership -------------------------------------------------------------

void PhysicsWorld::addBody(Rigidbody& rb) {
  // Only registers the body; its btRigidBody is made by the next prepare, so body_ can be null
  // until then. The version bump makes runWheels look up wheel owners again, and structureDirty_
  // lets colliders already in the world find this new body above them.
  ++bodyVersion_;
  rb.world_ = this;
  rb.needsRebuild_ = true;
  rb.worldSlot_ = bodies_.size();
  bodies_.push_back(&rb);
  structureDirty_ = true;
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
  ++bodyVersion_;
  // Constraints hold references to the Bullet body, so they go before it leaves the world.
  dropJointsOf(rb);
  if (rb.body_ && rb.body_->isInWorld()) bt_->world.removeRigidBody(rb.body_.get());
  // Its colliders fall back to the next body up, or become static, at the next step.
  // An unload usually removes them first: then there is nothing to search for.
  // When its compound is current and holds all it owns, those are the ones, in
  // the list's order; otherwise (triggers, a rebuild pending) they are searched.
  if (rb.ownedColliders_ > 0 && !rb.needsRebuild_ && rb.solids_.size() == size_t(rb.ownedColliders_) &&
      std::all_of(rb.solids_.begin(), rb.solids_.end(), [&](const Collider* c) { return c->owner_ == &rb; })) {
    for (Collider* c : std::vector<Collider*>(rb.solids_)) {
      detachCollider(*c);
      // detachCollider leaves owner_ null. If no other body stands above, ownerOf returns null
      // too, and only this flag stops resolveColliders from skipping the collider as unchanged.
      c->dirty_ = true;
    }
  }
  // detachCollider lowers ownedColliders_, so the scan ends at the last owned collider and does
  // not start at all if the pass above took them all.
  for (size_t i = 0; i < colliders_.size() && rb.ownedColliders_ > 0; ++i) {
    Collider* c = colliders_[i];
    if (!c || c->owner_ != &rb) continue;
    detachCollider(*c);
    c->dirty_ = true;
  }
  // A scene unload removes every body: a search per body would make that quadratic.
  if (rb.worldSlot_ < bodies_.size() && bodies_[rb.worldSlot_] == &rb) bodies_[rb.worldSlot_] = nullptr, ++bodyGaps_;
  else if (auto it = std::find(bodies_.begin(), bodies_.end(), &rb); it != bodies_.end()) *it = nullptr, ++bodyGaps_;
  rb.body_.reset();
  rb.compound_.reset();
  rb.solids_.clear();
  rb.world_ = nullptr;
  structureDirty_ = true;
}

void PhysicsWorld::addCollider(Collider& c) {
  c.world_ = this;
  // Ids are handed out in rising order as colliders join, so one that leaves and returns counts as
  // a new collider in pair keys.
  c.id_ = nextColliderId_++;
  c.dirty_ = true;
  c.proxy_.collider = &c;
  c.worldSlot_ = colliders_.size();
  colliders_.push_back(&c);
  structureDirty_ = true;
  // Room for a contact per collider, made as the scene loads, so the first
  // touches of a running scene do not grow the per-step lists.
  keepRoom(candidates_, colliders_.size());
  keepRoom(pairs_, colliders_.size());
  keepRoom(nextPairs_, colliders_.size());
  keepRoom(events_, colliders_.size() / 4);
}

void PhysicsWorld::removeCollider(Collider& c) {
  Rigidbody* owner = c.owner_;
  // Read before detachCollider, which clears both owner_ and standalone_. A body's trigger has its
  // own object and is not in the compound, so removing it needs no rebuild.
  bool inCompound = owner && !c.standalone_;
  detachCollider(c);
  // Forgetting the pairs here means that a removed collider produces no trigger exit at the next
  // step.
  dropPairsOf(c);
  if (c.worldSlot_ < colliders_.size() && colliders_[c.worldSlot_] == &c) colliders_[c.worldSlot_] = nullptr, ++colliderGaps_;
  else if (auto it = std::find(colliders_.begin(), colliders_.end(), &c); it != colliders_.end()) *it = nullptr, ++colliderGaps_;
  c.world_ = nullptr;
  // The compound still points at this collider's shape: rebuild it now.
  if (inCompound && owner->world_ == this) rebuildBody(*owner);
}

void PhysicsWorld::addWheel(WheelCollider& w) {
  w.world_ = this;
  w.worldSlot_ = wheels_.size();
  wheels_.push_back(&w);
  // Tells runWheels that its cached owners no longer match the list.
  ++wheelLayout_;
}

// A scene unload removes every wheel: a search per wheel would make that quadratic.
void PhysicsWorld::removeWheel(WheelCollider& w) {
  // The entry becomes null instead of being erased, so the worldSlot_ of the other wheels stays
  // right until compactWheels renumbers them.
  if (w.worldSlot_ < wheels_.size() && wheels_[w.worldSlot_] == &w) wheels_[w.worldSlot_] = nullptr;
  else std::replace(wheels_.begin(), wheels_.end(), &w, static_cast<WheelCollider*>(nullptr));
  wheelGaps_ = true;
  ++wheelLayout_;
  w.world_ = nullptr;
  w.grounded_ = false;
  w.ground_.reset();
}

void PhysicsWorld::addJoint(ConfigurableJoint& j) {
  j.world_ = this;
  j.dirty_ = true;
  joints_.push_back(&j);
}

void PhysicsWorld::removeJoint(ConfigurableJoint& j) {
  // The world keeps a plain pointer to the constraint, so it has to be removed there before it is
  // freed.
  if (j.constraint_) bt_->world.removeConstraint(j.constraint_.get());
  j.constraint_.reset();
  j.bodyA_ = j.bodyB_ = nullptr;
  std::erase(joints_, &j);
  j.world_ = nullptr;
}

// Called before a body is removed or replaced. The joints stay in the list and are marked dirty,
// so syncJoints makes their constraints again once the bodies are ready.
void PhysicsWorld::dropJointsOf(const Rigidbody& rb) {
  for (auto* j : joints_) {
    if (j->bodyA_ != &rb && j->bodyB_ != &rb) continue;
    if (j->constraint_) bt_->world.removeConstraint(j->constraint_.get());
    j->constraint_.reset();
    j->bodyA_ = j->bodyB_ = nullptr;
    j->dirty_ = true;
  }
}

// Erasing keeps the remaining order, so pairs_ stays sorted for the binary search in collectPairs.
void PhysicsWorld::dropPairsOf(const Collider& c) {
  auto involves = [&](const PairRecord& p) {
    return uint32_t(p.key >> 32) == c.id_ || uint32_t(p.key & 0xFFFFFFFFu) == c.id_;
  };
  std::erase_if(pairs_, involves);
}

// --- building ---------------------------------------------------------------

Rigidbody* PhysicsWorld::ownerOf(const Collider& c) const {
  // Starts at the collider's own object and goes up, so the nearest body wins. Bodies that have
  // not joined this world, such as disabled ones, are passed over.
  for (const SceneObject* o = &c.object(); o; o = o->parent())
    for (auto& comp : o->components()) {
      auto* rb = dynamic_cast<Rigidbody*>(comp.get());
      if (rb && rb->world_ == this) return rb;
    }
  return nullptr;
}

// Takes a collider away from its owner without freeing its shape: a compound still points at that
// shape until rebuildBody replaces it. A trigger loses its own object at once, while a collider in
// a compound only marks the body for rebuilding.
void PhysicsWorld::detachCollider(Collider& c) {
  if (c.standalone_) {
    bt_->world.removeCollisionObject(c.standalone_.get());
    c.standalone_.reset();
  } else if (c.owner_) {
    c.owner_->needsRebuild_ = true;
  }
  if (c.owner_) --c.owner_->ownedColliders_;
  c.owner_ = nullptr;
}

// Gives a static collider or trigger its own Bullet object. The object holds plain pointers to the
// shape and the proxy, so both must stay in place while it is in the world.
void PhysicsWorld::attachStandalone(Collider& c) {
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(c.shape_.shape.get());
  obj->setUserPointer(&c.proxy_);
  int flags = obj->getCollisionFlags();
  if (c.isTrigger_) {
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // The kinematic flag marks a trigger that rides on a body, so updateAabbs keeps its bounds
    // fresh; a trigger without a body counts as static.
    flags |= c.owner_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
  }
  obj->setCollisionFlags(flags);
  Vec3 scale = detail::absScale(c.object());
  Pose local = detail::shapeLocal(c, scale, c.shape_.offset);
  Pose world;
  // A body's trigger may be placed before the body is built in this step: the scene pose holds then.
  if (c.owner_ && c.owner_->body_) {
    Pose body = detail::physicsObjectPose(*c.owner_->body_, c.owner_->appliedCenterOfMass_);
    world = body * detail::relativePose(c.owner_->object(), c.object()) * local;
  } else {
    world = detail::scenePose(c.object()) * local;
  }
  obj->setWorldTransform(toBt(world));
  c.movedAtStep_ = steps_;
  // Shape, user pointer, flags and pose must all be set by now: adding computes the bounds and may
  // at once ask the pair filter, which reads the proxy.
  bt_->world.addCollisionObject(obj.get());
  // Triggers stay awake so a sleeping body inside one keeps getting stays.
  obj->forceActivationState(c.isTrigger_ ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  c.syncedPoseVersion_ = c.object().poseVersion();
  c.standalone_ = std::move(obj);
}

void PhysicsWorld::resolveColliders() {
  std::vector<std::shared_ptr<btCollisionShape>> retired;  // old shapes that compounds may still hold
  for (auto* c : colliders_) {
    Rigidbody* owner = ownerOf(*c);
    // Nothing to do when neither owner nor settings changed, which makes a pass over an unchanged
    // scene cheap.
    if (owner == c->owner_ && !c->dirty_) continue;
    detachCollider(*c);
    c->owner_ = owner;
    if (owner) ++owner->ownedColliders_;
    bool onBody = owner && !c->isTrigger_;
    // A collider that moves from one body to another keeps its shape. It is built anew when a
    // setting changed, when none exists, or when it switches between the body and the standalone
    // form.
    if (c->dirty_ || !c->shape_.shape || c->shapeOnBody_ != onBody) {
      retired.push_back(std::move(c->shape_.shape));
      c->shape_ = c->buildShape(detail::absScale(c->object()), onBody);
      c->shapeOnBody_ = onBody;
      if (!c->shape_.error.empty())
        Log::errorf("{} on \"{}\": {}; the collider is left out", c->type().name, c->object().path(),
                    c->shape_.error);
    }
    // Cleared even when building failed, so bad content is reported once and not tried again until
    // something changes.
    c->dirty_ = false;
    if (!c->shape_.shape) continue;
    // Only marks the body: a body that gains ten colliders is rebuilt once, in the loop below.
    if (onBody) owner->needsRebuild_ = true;
    else attachStandalone(*c);
  }
  for (auto* rb : bodies_)
    if (rb->needsRebuild_) rebuildBody(*rb);
}

// Makes or remakes the Bullet body from the colliders it owns, keeping its motion. Joints are
// dropped first and come back in syncJoints.
void PhysicsWorld::rebuildBody(Rigidbody& rb) {
  SceneObject& o = rb.object();
  bool had = rb.body_ != nullptr;
  Pose objectPose = detail::scenePose(o);
  std::optional<detail::CarriedMotion> carried;
  if (had) {
    // An unchanged pose version means no code moved the object since the last sync. The physics
    // pose is then used, because the scene may show an interpolated pose that lags behind it.
    if (o.poseVersion() == rb.syncedPoseVersion_) objectPose = detail::physicsObjectPose(*rb.body_, rb.appliedCenterOfMass_);
    // The old centre of mass is carried along with the velocities, because Bullet's linear
    // velocity is that of the centre of mass, which the rebuild may shift.
    carried = detail::CarriedMotion{toVec(rb.body_->getLinearVelocity()), toVec(rb.body_->getAngularVelocity()),
                                    rb.appliedCenterOfMass_};
    dropJointsOf(rb);
    if (rb.body_->isInWorld()) bt_->world.removeRigidBody(rb.body_.get());
  }

  detail::BodyDescription d = rb.describe(colliders_);
  // The old compound goes only once the body no longer holds it.
  rb.compound_ = detail::buildBody(d, objectPose, carried, rb.body_);
  rb.solids_ = std::move(d.solids);
  if (rb.automaticCenterOfMass_) rb.centerOfMass_ = d.centerOfMass;
  rb.appliedCenterOfMass_ = d.centerOfMass;

  btRigidBody& b = *rb.body_;
  // Set before the body is added, since adding can already call the pair filter, which finds the
  // body through this pointer.
  b.setUserPointer(&rb.proxy_);
  rb.proxy_.body = &rb;
  bt_->world.addRigidBody(&b);
  // Must follow addRigidBody, which overwrites the body's gravity with the world's.
  if (!rb.useGravity_) b.setGravity(btVector3(0, 0, 0));
  b.updateInertiaTensor();
  // startAsleep_ counts only for the first build; a rebuilt dynamic body is woken, as its shape or
  // mass may no longer balance where it rests.
  b.forceActivationState(rb.isKinematic_ ? DISABLE_DEACTIVATION
                         : !had && rb.startAsleep_ ? ISLAND_SLEEPING
                                                   : ACTIVE_TAG);
  b.setDeactivationTime(0);

  // A new or moved body starts with both poses equal, so it is not shown gliding in from
  // elsewhere. A rebuild in place keeps them, and interpolation runs on smoothly.
  if (!had || o.poseVersion() != rb.syncedPoseVersion_) {
    rb.previousPosition_ = rb.currentPosition_ = objectPose.position;
    rb.previousRotation_ = rb.currentRotation_ = objectPose.rotation;
  }
  rb.syncedPoseVersion_ = o.poseVersion();
  rb.needsRebuild_ = false;
  // Triggers riding on this body follow its new centre of mass.
  for (auto* c : colliders_)
    if (c && c->owner_ == &rb && c->standalone_) c->syncedPoseVersion_ = 0;
}

// Makes, keeps or drops the constraint of each joint so that it matches the joint's settings and
// bodies. It runs after the bodies are built, because the constraint refers to them.
void PhysicsWorld::syncJoints() {
  for (auto* j : joints_) {
    Rigidbody* a = j->getComponent<Rigidbody>();
    if (a && (a->world_ != this || !a->body_)) a = nullptr;
    Rigidbody* b = j->connectedBody_.get();
    // An empty handle means a joint to the world. A handle that is set but whose body is gone or
    // not built yet makes the joint wait, instead of pinning body A to the world.
    bool wantsBody = !j->connectedBody_.handle().null();
    if (b && (b->world_ != this || !b->body_)) b = nullptr;
    bool ready = a && (!wantsBody || b) && a != b;
    if (j->constraint_ && (j->dirty_ || !ready || j->bodyA_ != a || j->bodyB_ != b)) {
      bt_->world.removeConstraint(j->constraint_.get());
      j->constraint_.reset();
      j->bodyA_ = j->bodyB_ = nullptr;
    }
    j->dirty_ = false;
    if (j->constraint_ || !ready) continue;

    Pose aObj = detail::physicsObjectPose(*a->body_, a->appliedCenterOfMass_);
    Vec3 anchorWorld = aObj.apply(j->anchor_);
    // Bullet measures constraint frames from the centre of mass, so the anchor, given from the
    // object's origin, is shifted by it. Anchor z = -2 with a centre of mass at z = 0.5 gives
    // -2.5.
    Pose frameA{j->anchor_ - a->appliedCenterOfMass_, kIdentity};
    Pose frameB;
    btRigidBody* other = &btTypedConstraint::getFixedBody();
    if (b) {
      Pose bObj = detail::physicsObjectPose(*b->body_, b->appliedCenterOfMass_);
      // Taken once, from the first time the constraint is made. A later remake uses the stored
      // anchor, so a joint rebuilt while strained does not accept the strain as its new rest
      // position.
      if (j->autoConfigureConnectedAnchor_ && !j->connectedAnchorResolved_)
        j->connectedAnchor_ = bObj.inverse().apply(anchorWorld);
      // This rotation makes both frames coincide in the world right now, so angular limits are
      // measured from the relative rotation the bodies have whenever the constraint is made.
      frameB = {j->connectedAnchor_ - b->appliedCenterOfMass_, glm::normalize(glm::inverse(bObj.rotation) * aObj.rotation)};
      other = b->body_.get();
    } else {
      // With no connected body the other side is Bullet's fixed body at the origin, so the anchor
      // is a world position.
      if (j->autoConfigureConnectedAnchor_ && !j->connectedAnchorResolved_) j->connectedAnchor_ = anchorWorld;
      frameB = {j->connectedAnchor_, aObj.rotation};
    }
    j->connectedAnchorResolved_ = true;
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body_, *other, toBt(frameA), toBt(frameB));
    const JointMotion motions[6] = {j->xMotion_, j->yMotion_, j->zMotion_,
                                    j->angularXMotion_, j->angularYMotion_, j->angularZMotion_};
    const float lo[6] = {-j->linearLimit_, -j->linearLimit_, -j->linearLimit_,
                         glm::radians(j->lowAngularXLimit_), -glm::radians(j->angularYLimit_),
                         -glm::radians(j->angularZLimit_)};
    const float hi[6] = {j->linearLimit_, j->linearLimit_, j->linearLimit_,
                         glm::radians(j->highAngularXLimit_), glm::radians(j->angularYLimit_),
                         glm::radians(j->angularZLimit_)};
    for (int axis = 0; axis < 6; ++axis) {
      switch (motions[axis]) {
        case JointMotion::Locked: c->setLimit(axis, 0, 0); break;
        case JointMotion::Limited: c->setLimit(axis, lo[axis], hi[axis]); break;
        case JointMotion::Free: c->setLimit(axis, 1, -1); break;  // lower above upper: free
      }
    }
    // The second argument asks Bullet to switch off collision between the linked bodies, hence the
    // negation.
    bt_->world.addConstraint(c.get(), !j->enableCollision_);
    // A sleeping body would not react to the new constraint.
    a->body_->activate(true);
    if (b) b->body_->activate(true);
    j->constraint_ = std::move(c);
    j->bodyA_ = a;
    j->bodyB_ = b;
  }
}

// Brings Bullet up to date with all pending changes, for the step and for the public casts alike.
// Colliders come before bodies, and bodies before joints, since each stage needs the results of
// the one before.
void PhysicsWorld::prepare() {
  closeGaps();
  if (layersChanged_) {
    layersChanged_ = false;
    auto& objects = bt_->world.getCollisionObjectArray();
    // Refreshing drops an object's pairs and lets the broadphase form them again, which puts them
    // through the layer rules anew.
    for (int i = 0; i < objects.size(); ++i) bt_->world.refreshBroadphaseProxy(objects[i]);
  }
  if (structureDirty_) {
    structureDirty_ = false;
    resolveColliders();
  }
  // Catches bodies that asked for a rebuild without a structural change; those already rebuilt by
  // resolveColliders have the flag cleared.
  for (auto* rb : bodies_)
    if (rb->needsRebuild_) rebuildBody(*rb);
  syncJoints();
}

void PhysicsWorld::adoptExisting(Engine& engine) {
  // Components enabled before the world was added to the engine join now.
  engine.forEachObject([&](SceneObject& o) {
    for (auto& comp : o.components()) {
      // Disabled components are left out, and those with a world already are skipped below, so
      // nothing is registered twice.
      if (!comp->isActiveAndEnabled()) continue;
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && !rb->world_) addBody(*rb);
      else if (auto* c = dynamic_cast<Collider*>(comp.get()); c && !c->world_) addCollider(*c);
      else if (auto* w = dynamic_cast<WheelCollider*>(comp.get()); w && !w->world_) addWheel(*w);
      else if (auto* j = dynamic_cast<ConfigurableJoint*>(comp.get()); j && !j->world_) addJoint(*j);
    }
  }, false);
}

// --- the step ---------------------------------------------------------------

void PhysicsWorld::pushPoses() {
  // Needs every body built, which prepare has just ensured; body_ is used here without a check.
  for (auto* rb : bodies_) {
    btRigidBody& b = *rb->body_;
    SceneObject& o = rb->object();
    if (o.poseVersion() != rb->syncedPoseVersion_) {
      // Moved by code: a dynamic body jumps there; a kinematic one travels there this step.
      Pose objectPose = detail::scenePose(o);
      btTransform t = toBt(objectPose * Pose{rb->appliedCenterOfMass_, kIdentity});
      b.setWorldTransform(t);
      if (!rb->isKinematic_) {
        // Bullet derives motion from the gap between this transform and the world one. Setting
        // both makes a dynamic body jump without gaining speed; a kinematic body keeps the gap, so
        // that it counts as moving.
        b.setInterpolationWorldTransform(t);
        b.activate(true);
        rb->previousPosition_ = rb->currentPosition_ = objectPose.position;
        rb->previousRotation_ = rb->currentRotation_ = objectPose.rotation;
      }
      rb->syncedPoseVersion_ = o.poseVersion();
    }
    if (rb->isKinematic_ && (rb->hasPendingPosition_ || rb->hasPendingRotation_)) {
      Pose current = detail::physicsObjectPose(b, rb->appliedCenterOfMass_);
      // A part that was not requested stays as the physics has it, so asking for a new position
      // alone keeps the rotation.
      Pose target{rb->hasPendingPosition_ ? rb->pendingPosition_ : current.position,
                  rb->hasPendingRotation_ ? rb->pendingRotation_ : current.rotation};
      b.setWorldTransform(toBt(target * Pose{rb->appliedCenterOfMass_, kIdentity}));
    }
    // Kept from before the solver changes them: makeCollision computes the impact velocity from
    // these after the step.
    rb->stepStartVelocity_ = toVec(b.getLinearVelocity());
    rb->stepStartAngular_ = toVec(b.getAngularVelocity());
    rb->stepStartCom_ = toVec(b.getCenterOfMassPosition());
    // Lets syncPoses write the final pose of a body that falls asleep during this very step.
    rb->activeAtStepStart_ = b.isActive();
    rb->previousPosition_ = rb->currentPosition_;
    rb->previousRotation_ = rb->currentRotation_;
  }
  for (auto* c : colliders_) {
    if (!c->standalone_) continue;
    SceneObject& o = c->object();
    if (c->owner_) {
      Rigidbody& rb = *c->owner_;
      // The body rests and the trigger's object was not moved, so it keeps its place and its old
      // movedAtStep_, which is what lets nearCallback skip the pair. A version of 0, set by
      // rebuildBody, is meant to get past this test.
      if (!rb.body_->isActive() && c->syncedPoseVersion_ == o.poseVersion()) continue;
      Pose body = detail::physicsObjectPose(*rb.body_, rb.appliedCenterOfMass_);
      Pose local = detail::shapeLocal(*c, detail::absScale(o), c->shape_.offset);
      c->standalone_->setWorldTransform(toBt(body * detail::relativePose(rb.object(), o) * local));
      c->movedAtStep_ = steps_;
      c->syncedPoseVersion_ = o.poseVersion();
    } else if (o.poseVersion() != c->syncedPoseVersion_) {
      Pose local = detail::shapeLocal(*c, detail::absScale(o), c->shape_.offset);
      c->standalone_->setWorldTransform(toBt(detail::scenePose(o) * local));
      c->movedAtStep_ = steps_;
      // The world's own pass skips static objects, so without this the broadphase would still find
      // the trigger or collider at its old place.
      bt_->world.updateSingleAabb(c->standalone_.get());
      c->syncedPoseVersion_ = o.poseVersion();
    }
  }
}

// Adds a force of half the air density times drag area times speed squared, against the velocity.
// Multiplying the vector v by its own length gives the square and keeps the direction, so twice
// the speed means four times the force.
void PhysicsWorld::applyAirDrag() {
  for (auto* rb : bodies_) {
    if (!(rb->dragArea_ > 0) || rb->isKinematic_ || !rb->body_->isActive()) continue;
    btVector3 v = rb->body_->getLinearVelocity();
    btScalar speed = v.length();
    rb->body_->applyCentralForce(v * (-0.5f * Rigidbody::kAirDensity * rb->dragArea_ * speed));
  }
}

// Erasing keeps the order of the lists, and every slot after a gap shifts down, so worldSlot_ is
// written again for all entries.
void PhysicsWorld::closeGaps() {
  if (bodyGaps_ > 0) {
    std::erase(bodies_, nullptr);
    for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->worldSlot_ = i;
    bodyGaps_ = 0;
  }
  if (colliderGaps_ > 0) {
    std::erase(colliders_, nullptr);
    for (size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->worldSlot_ = i;
    colliderGaps_ = 0;
  }
}

void PhysicsWorld::compactWheels() {
  if (!wheelGaps_) return;
  std::erase(wheels_, nullptr);
  for (size_t i = 0; i < wheels_.size(); ++i) wheels_[i]->worldSlot_ = i;
  wheelGaps_ = false;
}

void PhysicsWorld::runWheels(float dt) {
  compactWheels();
  if (wheels_.empty()) return;
  const size_t n = wheels_.size();
  keepRoom(wheelBodies_, n);
  // One entry per wheel, filled by placeSuspension below: the body whose forces and sums the wheel
  // takes part in, or null.
  wheelBodies_.resize(n);
  // Each wheel's attachedRigidbody(), and whether each body's wheels stand together
  // in the list, change only with the list, the bodies or a wheel's place in the tree.
  if (checkedWheelLayout_ != wheelLayout_ || checkedBodyVersion_ != bodyVersion_) {
    // A fresh number marks the bodies seen in this pass without clearing a flag on each. For
    // owners A A B A, the last A is already stamped when its second run begins, so the wheels do
    // not stand together.
    ++wheelPass_;
    wheelsTogether_ = true;
    wheelOwners_.clear();
    keepRoom(wheelOwners_, n);
    for (size_t i = 0; i < n; ++i) {
      Rigidbody* rb = wheels_[i]->attachedRigidbody();
      wheelOwners_.push_back(rb);
      // Wheels without a body and wheels that continue the current run need no check; only the
      // start of a run can show that a body was split.
      if (!rb || (i > 0 && wheelOwners_[i - 1] == rb)) continue;
      if (rb->wheelPass_ == wheelPass_) wheelsTogether_ = false;
      rb->wheelPass_ = wheelPass_;
    }
    checkedWheelLayout_ = wheelLayout_;
    checkedBodyVersion_ = bodyVersion_;
  }
  if (!wheelsTogether_) {
    // With a body's wheels scattered, each pass runs over the whole list, so that a body's sums
    // are complete before any of its wheels applies forces.
    for (auto* rb : bodies_) resetWheelSums(*rb);
    for (size_t i = 0; i < n; ++i) wheelBodies_[i] = wheels_[i]->placeSuspension(wheelOwners_[i]);
    castWheelRays(0, n);
    runWheelForces(0, n, dt);
    return;
  }
  // Every pass a wheel needs touches only its own body and wheels, so each body's
  // wheels go through them all at once, while their memory is at hand; the forces
  // still go on in the list's order.
  for (size_t first = 0; first < n;) {
    Rigidbody* rb = wheelOwners_[first];
    // Finds the end of this body's run; the runs of different bodies do not overlap, so each body
    // is finished in one go.
    size_t end = first + 1;
    while (end < n && wheelOwners_[end] == rb) ++end;
    if (rb) resetWheelSums(*rb);
    for (size_t i = first; i < end; ++i) wheelBodies_[i] = wheels_[i]->placeSuspension(rb);
    castWheelRays(first, end);
    runWheelForces(first, end, dt);
    first = end;
  }
}

void PhysicsWorld::resetWheelSums(Rigidbody& rb) {
  rb.groundedWheels_ = rb.brakedWheels_ = 0;
  rb.wheelLoad_ = rb.brakedLoad_ = 0;
  rb.suspensionPush_ = Vec3(0);
}

// Four passes in a fixed order: loads, anti-roll transfer, sums per body, forces. Each reads what
// the previous one wrote for all wheels in the range, so they cannot be merged into one loop.
void PhysicsWorld::runWheelForces(size_t first, size_t end, float dt) {
  for (size_t i = first; i < end; ++i) wheels_[i]->computeLoad(dt);
  // Anti-roll bars move load between the two wheels of an axle, once each bar.
  for (size_t i = first; i < end; ++i) {
    WheelCollider* a = wheels_[i];
    WheelCollider* b = a->antiRollWheel_.get();
    if (!b || b == a || !b->world_ || !(a->antiRollStiffness_ > 0) || !wheelBodies_[i]) continue;
    // The bar only works between two wheels of the same body; a link to another body's wheel is
    // ignored.
    if (b->body_.get() != wheelBodies_[i]) continue;
    // With stiffness 20000 and compressions 0.10 and 0.06 the push is 800: the more compressed
    // wheel gains 800 and the other loses 800. A wheel off the ground carries no load, so its side
    // is left out.
    float push = a->antiRollStiffness_ * (a->compression() - b->compression());
    if (a->grounded_) a->load_ += push;
    if (b->grounded_) b->load_ -= push;
  }
  for (size_t i = first; i < end; ++i) {
    WheelCollider* w = wheels_[i];
    // Clamped after the transfer, because the ground can only push: a load of 500 less 800 becomes
    // 0, not -300.
    w->load_ = std::max(w->load_, 0.0f);
    Rigidbody* rb = wheelBodies_[i];
    if (!rb || !w->grounded_) continue;
    rb->groundedWheels_++;
    rb->wheelLoad_ += w->load_;
    rb->suspensionPush_ += w->up_ * w->load_;
    if (w->brakeTorque_ > 0 || (w->handbrake_ && w->handbrakeTorque_ > 0)) {
      rb->brakedWheels_++;
      rb->brakedLoad_ += w->load_;
    }
  }
  // Comes last because applyForces gets the body, whose counts and load sums are now complete for
  // all its wheels.
  for (size_t i = first; i < end; ++i)
    if (Rigidbody* rb = wheelBodies_[i]) wheels_[i]->applyForces(*rb, dt, gravity_);
}

// How far the frame's time is past the last fixed step, as a share of that step: half a step gives
// 0.5. Before the first step there is no engine, and 1 selects the latest pose.
float PhysicsWorld::interpolationAlpha() const {
  if (!engine_) return 1;
  const Clock& clock = engine_->clock();
  return std::clamp(float((clock.time - clock.fixedTime) / Clock::kFixedDeltaTime), 0.0f, 1.0f);
}

void PhysicsWorld::writeDisplayPose(Rigidbody& rb, float alpha) {
  Vec3 p = glm::mix(rb.previousPosition_, rb.currentPosition_, alpha);
  Quat q = glm::slerp(rb.previousRotation_, rb.currentRotation_, alpha);
  rb.object().setWorldPose(p, q);
  // Records our own write, so that pushPoses does not take it for a move by code and teleport the
  // body to the interpolated pose.
  rb.syncedPoseVersion_ = rb.object().poseVersion();
}

/// Bullet has one delay for every body: a body that wants a shorter one has
/// its time at rest moved ahead once, on the first step it rests.
void PhysicsWorld::shortenSleepDelay(Rigidbody& rb) {
  // With Bullet's delay at 2 s and this body's at 0.5, `ahead` is 1.5. A first rest time of 0.02
  // becomes 1.52, so the body can sleep after 0.48 s more. From then on the time is no longer
  // below 1.5, so it is not moved again.
  float ahead = gDeactivationTime - std::min(rb.sleepDelay_, Rigidbody::kLongestSleepDelay);
  float rested = rb.body_->getDeactivationTime();
  if (ahead > 0 && rested > 0 && rested < ahead) rb.body_->setDeactivationTime(rested + ahead);
}

void PhysicsWorld::syncPoses(Engine&) {
  float alpha = interpolationAlpha();
  for (auto* rb : bodies_) {
    SceneObject& o = rb->object();
    if (rb->isKinematic_) {
      // A requested move was carried out in the step, so the scene object follows. Otherwise the
      // scene already leads a kinematic body and is only read.
      if (rb->hasPendingPosition_ || rb->hasPendingRotation_) {
        Pose p = detail::physicsObjectPose(*rb->body_, rb->appliedCenterOfMass_);
        o.setWorldPose(p.position, p.rotation);
        rb->hasPendingPosition_ = rb->hasPendingRotation_ = false;
      }
      rb->currentPosition_ = o.position();
      rb->currentRotation_ = o.rotation();
      rb->syncedPoseVersion_ = o.poseVersion();
      continue;
    }
    // A body asleep both before and after the step has not moved, so its scene object is not
    // touched.
    if (!rb->activeAtStepStart_ && !rb->body_->isActive()) continue;
    shortenSleepDelay(*rb);
    Pose p = detail::physicsObjectPose(*rb->body_, rb->appliedCenterOfMass_);
    rb->currentPosition_ = p.position;
    rb->currentRotation_ = p.rotation;
    if (rb->interpolate_) {
      writeDisplayPose(*rb, alpha);
    } else {
      o.setWorldPose(p.position, p.rotation);
      rb->syncedPoseVersion_ = o.poseVersion();
    }
  }
}

// Blends again for each frame drawn between steps. An object moved by code since the last sync
// keeps its new pose until pushPoses takes it over.
void PhysicsWorld::render(Engine&) {
  closeGaps();
  float alpha = interpolationAlpha();
  for (auto* rb : bodies_)
    if (rb->interpolate_ && !rb->isKinematic_ && rb->object().poseVersion() == rb->syncedPoseVersion_)
      writeDisplayPose(*rb, alpha);
}

// The order matters: prepare builds what pushPoses dereferences, forces must be in place before
// the simulation, and poses are written back before callbacks, so behaviours see the scene as it
// is after the step.
void PhysicsWorld::physicsStep(Engine& engine, float dt) {
  engine_ = &engine;
  closeGaps();
  if (!adopted_) {
    adopted_ = true;
    adoptExisting(engine);
  }
  prepare();
  pushPoses();
  applyAirDrag();
  runWheels(dt);
  // Zero substeps makes Bullet advance by exactly dt in one step, with no time kept over or
  // interpolation of its own.
  bt_->world.stepSimulation(dt, 0, dt);
  // Counted after the simulation, so the stamps made in pushPoses equal the current count while
  // nearCallback runs.
  ++steps_;
  syncPoses(engine);
  collectPairs();
  dispatchEvents();
}

// --- contacts and callbacks ---------------------------------------------------

Collision PhysicsWorld::makeCollision(const btPersistentManifold& m, Collider& self, Collider& other,
                                      bool selfIsBody0) const {
  Collision col;
  col.collider = &other;
  col.object = &other.object();
  col.rigidbody = other.owner_;
  for (int i = 0; i < m.getNumContacts(); ++i) {
    const btManifoldPoint& pt = m.getContactPoint(i);
    ContactPoint cp;
    // Bullet keeps a point on each surface; halfway between them favours neither side, whether
    // they overlap or have a gap.
    cp.point = (toVec(pt.getPositionWorldOnA()) + toVec(pt.getPositionWorldOnB())) * 0.5f;
    // Bullet's normal points from body 1 toward body 0. It already points at the receiver if that
    // is body 0, and is flipped for the other side.
    cp.normal = selfIsBody0 ? toVec(pt.m_normalWorldOnB) : -toVec(pt.m_normalWorldOnB);
    cp.separation = pt.getDistance();
    col.contacts.push_back(cp);
  }
  // Velocity of a point on a rigid body: that of the centre of mass plus the spin crossed with the
  // arm to the point. A collider without a body stands still.
  auto velocityAt = [](const Collider& c, Vec3 p) {
    const Rigidbody* rb = c.owner_;
    if (!rb) return Vec3(0);
    return rb->stepStartVelocity_ + glm::cross(rb->stepStartAngular_, p - rb->stepStartCom_);
  };
  if (!col.contacts.empty()) {
    Vec3 p = col.contacts.front().point;
    col.relativeVelocity = velocityAt(self, p) - velocityAt(other, p);
  }
  return col;
}

/// The collider a collision object stands for (a body: its child `index`).
Collider* PhysicsWorld::colliderFromObject(const btCollisionObject* o, int index) {
  auto* p = static_cast<const detail::Proxy*>(o->getUserPointer());
  if (!p) return nullptr;
  if (p->collider) return p->collider;
  if (!p->body) return nullptr;
  // The index is the child's place in the compound, which solids_ mirrors. An index outside the
  // list, such as -1 for no child, falls back to the first solid.
  const auto& solids = p->body->solids_;
  if (solids.empty()) return nullptr;
  if (index >= 0 && size_t(index) < solids.size()) return solids[size_t(index)];
  return solids.front();
}


Collider* PhysicsWorld::colliderOf(const btCollisionObject* o, const btPersistentManifold& m, int side) const {
  // Needs at least one contact; collectPairs skips empty manifolds before it calls this. Only the
  // first contact names the collider, so a manifold stands for one pair.
  const btManifoldPoint& pt = m.getContactPoint(0);
  return colliderFromObject(o, side == 0 ? pt.m_index0 : pt.m_index1);
}

// Compares the pairs touching now with those of the last step and lists the resulting events. Both
// lists are sorted by key, which the lookup, the duplicate check and the exit search all rely on.
void PhysicsWorld::collectPairs() {
  candidates_.clear();
  auto known = [&](uint64_t key) {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, [](const PairRecord& p, uint64_t k) { return p.key < k; });
    return it != pairs_.end() && it->key == key;
  };
  int count = bt_->dispatcher.getNumManifolds();
  keepRoom(candidates_, size_t(count));
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = bt_->dispatcher.getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    if (points == 0) continue;
    // A pair whose collision was switched off keeps its last, frozen manifold.
    if (!m->getBody0()->checkCollideWith(m->getBody1()) || !m->getBody1()->checkCollideWith(m->getBody0())) continue;
    Collider* c0 = colliderOf(m->getBody0(), *m, 0);
    Collider* c1 = colliderOf(m->getBody1(), *m, 1);
    if (!c0 || !c1 || c0 == c1) continue;
    bool trigger = c0->isTrigger_ || c1->isTrigger_;
    bool overlapping = false, touching = false;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() < 0) overlapping = true;
      if (pt.getDistance() <= kTouchDistance || pt.getAppliedImpulse() > 0) touching = true;
    }
    uint64_t key = detail::pairKey(c0->id_, c1->id_);
    // A trigger must really overlap. A solid pair starts by touching, but once known any remaining
    // contact point keeps it, so a body that jitters a hair above the ground does not report a new
    // collision each time it lands.
    bool present = trigger ? overlapping : (touching || known(key));
    if (!present) continue;
    // Storing the lower id first gives a pair the same order in every step, while Bullet may swap
    // its bodies; the flag remembers which side was body 0.
    bool zeroFirst = c0->id_ < c1->id_;
    candidates_.push_back({key, zeroFirst ? c0 : c1, zeroFirst ? c1 : c0, trigger, m, zeroFirst, i});
  }
  // The order of a stable sort by key, without the buffer stable_sort allocates.
  std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& x, const Candidate& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });

  events_.clear();
  nextPairs_.clear();
  keepRoom(nextPairs_, candidates_.size());
  keepRoom(events_, candidates_.size() + pairs_.size());
  for (size_t i = 0; i < candidates_.size(); ++i) {
    const Candidate& c = candidates_[i];
    // Several manifolds can give the same pair, for instance two children that resolve to one
    // collider. They are neighbours after the sort, and only the first is used.
    if (i > 0 && candidates_[i - 1].key == c.key) continue;
    nextPairs_.push_back({c.key, c.a, c.b, c.trigger});
    bool was = known(c.key);
    if (c.trigger) {
      events_.push_back({was ? EventKind::TriggerStay : EventKind::TriggerEnter, c.a, c.b, {}, {}});
    } else if (!was) {
      // Each side gets its own report, with the other collider, the normal and the relative
      // velocity as seen from there. Solid pairs report only their beginning, neither stay nor
      // exit.
      events_.push_back({EventKind::CollisionEnter, c.a, c.b,
                         makeCollision(*c.manifold, *c.a, *c.b, c.aIsBody0),
                         makeCollision(*c.manifold, *c.b, *c.a, !c.aIsBody0)});
    }
  }
  // Pairs that were there and are not any more: exits for triggers.
  size_t n = 0;
  // Walks both sorted lists side by side: with old keys 3, 5, 9 and new keys 3, 9, only 5 is found
  // missing. A solid pair that ends just drops out.
  for (const PairRecord& p : pairs_) {
    while (n < nextPairs_.size() && nextPairs_[n].key < p.key) ++n;
    if (n < nextPairs_.size() && nextPairs_[n].key == p.key) continue;
    if (p.trigger) events_.push_back({EventKind::TriggerExit, p.a, p.b, {}, {}});
  }
  // Swapping keeps the memory of both lists for the next step.
  std::swap(pairs_, nextPairs_);
}

namespace {
bool usable(const Collider* c, const PhysicsWorld* w) {
  return c && c->inWorld() && c->isActiveAndEnabled() && !c->object().destroying() && w;
}
}  // namespace

// Runs after all events are collected, because callbacks may disable or destroy colliders. Both
// are looked up again before each delivery, so the second side hears nothing if the first callback
// put either out of use.
void PhysicsWorld::dispatchEvents() {
  for (auto& e : events_) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!usable(a, this) || !usable(b, this)) continue;
    deliver(*a, *b, e.kind, &e.forA);
    a = e.a.get();
    b = e.b.get();
    if (!usable(a, this) || !usable(b, this)) continue;
    deliver(*b, *a, e.kind, &e.forB);
  }
  events_.clear();
}

void PhysicsWorld::deliver(Collider& receiver, Collider& other, EventKind kind, const Collision* collision) {
  receivers_.clear();
  // Lists the behaviours before any is called, as handles, so that a callback that adds or removes
  // components does not disturb the loop.
  auto gather = [&](SceneObject& o) {
    keepRoom(receivers_, receivers_.size() + o.components().size());
    // The registered kind, not a dynamic_cast: across libraries that compares type names.
    for (auto& comp : o.components())
      if (comp->type().isBehaviour) receivers_.emplace_back(comp.get());
  };
  gather(receiver.object());
  Rigidbody* body = receiver.owner_;
  // The body's object hears about its child colliders too; the comparison prevents a double call
  // when the collider sits on the body's own object.
  if (body && &body->object() != &receiver.object()) gather(body->object());

  Ref<Collider> self(&receiver), them(&other);
  Collision col;
  if (kind == EventKind::CollisionEnter && collision) col = *collision;
  for (auto& r : receivers_) {
    auto* b = static_cast<Behaviour*>(r.get());
    Collider* me = self.get();
    Collider* you = them.get();
    // Checked before every call: once either collider is out of use, the remaining receivers are
    // not told.
    if (!b || !usable(me, this) || !usable(you, this)) return;
    if (!b->isActiveAndEnabled() || b->object().destroying()) continue;
    switch (kind) {
      case EventKind::TriggerEnter: b->onTriggerEnter(*you); break;
      case EventKind::TriggerStay: b->onTriggerStay(*you); break;
      case EventKind::TriggerExit: b->onTriggerExit(*you); break;
      case EventKind::CollisionEnter:
        // The pointers are set anew for each receiver, since an earlier callback may have changed
        // the collider's body.
        col.collider = you;
        col.object = &you->object();
        col.rigidbody = you->owner_;
        b->onCollisionEnter(col);
        break;
    }
  }
}

// --- casts --------------------------------------------------------------------

bool PhysicsWorld::fillHit(Collider* c, const btVector3& point, const btVector3& normal, float distance,
                           RaycastHit& hit) {
  // Leaves `hit` unchanged when no collider could be found for the object.
  if (!c) return false;
  hit.point = toVec(point);
  hit.normal = glm::normalize(toVec(normal));
  hit.distance = distance;
  hit.collider = c;
  hit.rigidbody = c->owner_;
  return true;
}

// Casts against the world as it stands, without preparing it; the public raycast does that first.
bool PhysicsWorld::castRay(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
                           const Rigidbody* exclude, RaycastHit& hit) {
  btVector3 from, to, lo, hi;
  if (!detail::rayEnds(origin, direction, maxDistance, from, to)) return false;
  detail::RayBoundsCallback cb(from, to);
  cb.filter = {layerMask, hitTriggers, exclude};
  detail::rayBounds(from, to, lo, hi);
  bt_->broadphase.aabbTest(lo, hi, cb);
  return rayHit(cb.best, from, to, maxDistance, hit);
}

bool PhysicsWorld::rayHit(const detail::CastResult& best, const btVector3& from, const btVector3& to,
                          float maxDistance, RaycastHit& hit) {
  if (!best.hit) return false;
  // The fraction is of the whole ray: 0.25 on a ray of 8 metres is a hit 2 metres from the start.
  float t = float(best.fraction);
  return fillHit(colliderFromObject(best.object, best.child), from.lerp(to, t), best.normal, t * maxDistance, hit);
}

// Groups the rays of wheels first..end by body, asks the broadphase once per body, and then casts
// each ray against what was found. Ray and wheel indices differ by `first`.
void PhysicsWorld::castWheelRays(size_t first, size_t end) {
  auto& rays = bt_->wheelRays;
  auto& batches = bt_->wheelBatches;
  auto& order = bt_->batchOrder;
  auto& found = bt_->found;
  // Indexed from `first`: one body's rays at a time stay in the nearest cache.
  keepRoom(rays, end - first);
  keepRoom(order, end - first);
  rays.resize(end - first);
  batches.clear();
  keepRoom(batches, end - first);
  for (size_t i = first; i < end; ++i) {
    WheelCollider& w = *wheels_[i];
    Rigidbody* rb = wheelBodies_[i];
    auto& ray = rays[i - first];
    // The ray runs from the hard point against the wheel's up direction, over its reach.
    ray.cast = rb && detail::rayEnds(w.hardPoint_, -w.up_, w.reach(), ray.from, ray.to);
    if (!ray.cast) {
      // A wheel with a body but no valid ray is told of no ground; a wheel without a body is left
      // alone.
      if (rb) w.landSuspension(nullptr);
      continue;
    }
    // Negative means the body has no batch yet in this call. It must be set back to -1 below, or
    // the next call would index a batch that is no longer there.
    if (rb->wheelBatch_ < 0) {
      rb->wheelBatch_ = int(batches.size());
      batches.push_back({rb, ray.from, ray.from, 0, 0});
    }
    auto& batch = batches[size_t(rb->wheelBatch_)];
    btVector3 lo, hi;
    detail::rayBounds(ray.from, ray.to, lo, hi);
    batch.lo.setMin(lo);
    batch.hi.setMax(hi);
    ++batch.count;
  }
  // Turns counts into start places: batches of 4 and 2 wheels start at 0 and 4. The counts go back
  // to zero because the next loop uses them as the fill position and so restores them.
  size_t at = 0;
  for (auto& batch : batches) {
    batch.first = at;
    at += batch.count;
    batch.count = 0;
  }
  order.resize(at);
  for (size_t i = first; i < end; ++i) {
    if (!rays[i - first].cast) continue;
    auto& batch = batches[size_t(wheelBodies_[i]->wheelBatch_)];
    order[batch.first + batch.count++] = i;
  }

  for (auto& batch : batches) {
    Rigidbody& rb = *batch.body;
    rb.wheelBatch_ = -1;
    int layer = rb.object().layer();
    // A body on a layer out of range gets an empty mask, so its wheels find no ground.
    uint32_t mask = layer >= 0 && layer < kLayerCount ? layerMasks_[size_t(layer)] : 0;
    found.clear();
    detail::FoundCallback cb;
    // Wheels ignore triggers and the colliders of their own body.
    cb.filter = {mask, false, &rb};
    cb.found = &found;
    bt_->broadphase.aabbTest(batch.lo, batch.hi, cb);
    for (size_t k = 0; k < batch.count; ++k) {
      size_t i = order[batch.first + k];
      const auto& ray = rays[i - first];
      btVector3 lo, hi;
      detail::rayBounds(ray.from, ray.to, lo, hi);
      const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
      detail::CastResult best;
      for (const auto& f : found)
        if (Intersect(*f.volume, bounds))
          detail::castAgainstShape(*f.object, *f.object->getCollisionShape(), f.object->getWorldTransform(), ray.from,
                                   ray.to, 0, -1, best);
      WheelCollider& w = *wheels_[i];
      RaycastHit h;
      // The hit lives only for this call, and null tells the wheel that it hangs free.
      w.landSuspension(rayHit(best, ray.from, ray.to, w.reach(), h) ? &h : nullptr);
    }
  }
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                           bool hitTriggers) {
  // Applies pending additions, removals and rebuilds first, so a cast between steps meets
  // colliders that were only just added.
  prepare();
  return castRay(origin, direction, maxDistance, layerMask, hitTriggers, nullptr, hit);
}

bool PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, uint32_t layerMask,
                              RaycastHit& hit, bool hitTriggers) {
  prepare();
  float len = glm::length(direction);
  if (len < 1e-9f || !(maxDistance > 0) || !(radius > 0)) return false;
  Vec3 dir = direction / len;
  // This sphere only serves Bullet's search for candidates along the sweep; the callback does the
  // cast from `radius`.
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), toBt(origin));
  btTransform to(btQuaternion::getIdentity(), toBt(origin + dir * maxDistance));
  detail::SweepCallback cb(from.getOrigin(), to.getOrigin(), radius);
  cb.filter = {layerMask, hitTriggers, nullptr};
  bt_->world.convexSweepTest(&sphere, from, to, cb);
  if (!cb.best.hit) return false;
  float t = float(cb.best.fraction);
  // The contact is on the shape's surface, one radius from the sphere's centre.
  btVector3 centre = from.getOrigin().lerp(to.getOrigin(), t);
  return fillHit(colliderFromObject(cb.best.object, cb.best.child), centre - cb.best.normal * radius,
                 cb.best.normal, t * maxDistance, hit);
}

}  // namespace mp
