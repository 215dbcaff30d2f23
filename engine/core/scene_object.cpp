/*
 * Keeps a tree of objects with local poses, derives world poses on demand, and attaches
 * components. Each pose setter writes local values and calls markPoseChanged, which dirties the
 * subtree; localToWorld, worldToLocal and rotation then recompute through the parents and cache
 * the result. Changes of parent, active state or components are passed on to the current Engine,
 * which holds the lists of roots and detached objects. The Behaviour methods at the end forward to
 * that engine's routine scheduler.
 */
#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace mp {

SceneObject::~SceneObject() = default;

void SceneObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::warnf("object \"{}\": layer {} is outside 0..31; kept {}", name_, layer, layer_);
    return;
  }
  layer_ = layer;
}

// Reads the parent's stored flag, so parents must be updated before their children. A root takes
// inScene_ instead, which keeps a tree outside the scene inactive.
void SceneObject::updateActiveInHierarchy() {
  activeInHierarchy_ = activeSelf_ && !destroying_ && (parent_ ? parent_->activeInHierarchy_ : inScene_);
}

void SceneObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  Engine::current().onActiveChanged(*this);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  // The walk starts at the new parent itself, so making an object its own parent is refused too.
  for (auto* p = parent; p; p = p->parent_)
    if (p == this) {
      Log::warnf("object \"{}\" cannot become a child of its own descendant", name_);
      return;
    }
  Engine& e = Engine::current();
  // The world pose is read while the old parent is still linked; after relinking it would be
  // computed from the new one.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  else {
    std::erase(e.roots_, this);
    std::erase(e.detached_, this);
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
  } else if (inScene_) {
    e.roots_.push_back(this);
  } else {
    e.detached_.push_back(this);
  }
  if (keepWorld) {
    Quat pr = parent ? parent->rotation() : Quat(1, 0, 0, 0);
    Vec3 ps = parent ? parent->lossyScale() : Vec3(1);
    localRotation_ = glm::inverse(pr) * wr;
    localPosition_ = parent ? parent->inverseTransformPoint(wp) : wp;
    // World scale 2 under a parent of scale 4 gives a local scale of 0.5.
    localScale_ = ws / glm::max(ps, Vec3(1e-6f));
  }
  markPoseChanged();
  if (parent && parent->inScene_ != inScene_) {
    Log::warnf("object \"{}\": moved between the scene and a staged tree", name_);
  }
  // The active state depends on the parent, so the engine is told even though activeSelf_ is
  // unchanged.
  e.onActiveChanged(*this);
  notifyParentChanged();
}

void SceneObject::notifyParentChanged() {
  // Indexed loops, because a hook may add components or children and so reallocate the vector
  // being walked.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.awoken_ && !c.destroying_) c.onParentChanged();
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->notifyParentChanged();
}

// Each step takes the first child of that name not being destroyed and does not go back to try a
// namesake. An empty path gives the object itself.
SceneObject* SceneObject::find(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto* c : cur->children_)
      if (c->name_ == part && !c->destroying_) { next = c; break; }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

std::string SceneObject::path() const {
  std::string p = name_;
  for (auto* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

SceneObject* SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

// An object counts as a child of itself.
bool SceneObject::isChildOf(const SceneObject& a) const {
  for (auto* o = this; o; o = o->parent_)
    if (o == &a) return true;
  return false;
}

size_t SceneObject::siblingIndex() const {
  if (!parent_) return 0;
  auto& c = parent_->children_;
  return size_t(std::find(c.begin(), c.end(), this) - c.begin());
}

// Visits the whole subtree even where flags are already set, since poseVersion_ must rise for
// every object in it. A clean flag therefore means that no pose above has changed since the value
// was cached.
void SceneObject::markPoseChanged() {
  worldDirty_ = true;
  rotationDirty_ = true;
  inverseDirty_ = true;
  ++poseVersion_;
  for (auto* c : children_) c->markPoseChanged();
}

void SceneObject::setLocalPosition(Vec3 p) { localPosition_ = p; markPoseChanged(); }
void SceneObject::setLocalRotation(Quat q) { localRotation_ = glm::normalize(q); markPoseChanged(); }
void SceneObject::setLocalScale(Vec3 s) { localScale_ = s; markPoseChanged(); }

const Mat4& SceneObject::localToWorld() const {
  if (worldDirty_) {
    // Scale applies first, then rotation, then translation: with position (1,0,0), no rotation and
    // scale 2, the local point (1,0,0) maps to (3,0,0) in the parent's space.
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1), localScale_);
    world_ = parent_ ? parent_->localToWorld() * local : local;
    worldDirty_ = false;
  }
  return world_;
}

Mat4 SceneObject::worldToLocal() const {
  if (inverseDirty_) {
    worldInverse_ = glm::inverse(localToWorld());
    inverseDirty_ = false;
  }
  return worldInverse_;
}

Vec3 SceneObject::position() const { return Vec3(localToWorld()[3]); }
// Multiplies quaternions up the chain instead of reading the matrix, so scale does not enter. A
// root needs no cache.
Quat SceneObject::rotation() const {
  if (!parent_) return localRotation_;
  if (rotationDirty_) {
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    rotationDirty_ = false;
  }
  return worldRotation_;
}
// A product per axis, parent 2 times local 3 giving 6. It ignores rotations between the levels, so
// under a rotated parent with uneven scale it is only an approximation.
Vec3 SceneObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void SceneObject::setPosition(Vec3 p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  markPoseChanged();
}
void SceneObject::setRotation(Quat q) {
  q = glm::normalize(q);
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
  markPoseChanged();
}
// Gives the same result as setPosition followed by setRotation, but marks the subtree once.
void SceneObject::setWorldPose(Vec3 p, Quat q) {
  q = glm::normalize(q);
  if (parent_) {
    localPosition_ = parent_->inverseTransformPoint(p);
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = q;
  }
  markPoseChanged();
}

Vec3 SceneObject::transformPoint(Vec3 p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
Vec3 SceneObject::inverseTransformPoint(Vec3 p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
// Directions are only rotated: position and scale have no effect, and the length is kept.
Vec3 SceneObject::transformDirection(Vec3 d) const { return rotation() * d; }
Vec3 SceneObject::inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

void SceneObject::translate(Vec3 d, bool worldSpace) {
  // A local offset is turned but not scaled: (0,0,2) moves the object two units along forward().
  setPosition(position() + (worldSpace ? d : rotation() * d));
}

void SceneObject::rotate(Vec3 e, bool worldSpace) {
  Quat q = eulerDegrees(e);
  // Multiplying on the left turns about the world axes, on the right about the object's own.
  if (worldSpace) setRotation(q * rotation());
  else setLocalRotation(localRotation_ * q);
}

void SceneObject::lookAt(Vec3 target, Vec3 worldUp) {
  Vec3 dir = target - position();
  // A target at the object's own position gives no direction, so the rotation stays.
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  // Within about 0.8 degrees of worldUp, dir and up are too close to parallel to fix the roll.
  // With the default up vector, kForward is then nearly perpendicular to dir.
  Vec3 up = std::abs(glm::dot(dir, glm::normalize(worldUp))) > 0.9999f ? kForward : worldUp;
  // glm::quatLookAt looks down -Z; our forward is +Z.
  setRotation(glm::quatLookAtLH(dir, up));
}

namespace {
uint64_t hookGrowthCount = 0;
}  // namespace

uint64_t SceneObject::hookGrowth() { return hookGrowthCount; }

// The back pointer, type and handle are set before awake(), which may use them. Outside the scene
// or on an inactive object the component is stored without being awakened.
Component* SceneObject::attach(std::unique_ptr<Component> c, const TypeInfo& type) {
  Engine& e = Engine::current();
  Component* raw = c.get();
  raw->object_ = this;
  raw->type_ = &type;
  raw->handle_ = e.allocHandle(raw);
  components_.push_back(std::move(c));
  // Counts only bits new to this object: with hooks 0b011 present, a type with 0b010 adds nothing,
  // while one with 0b100 does.
  if (type.hooks & ~componentHooks_) ++hookGrowthCount;
  componentHooks_ |= type.hooks;
  if (inScene_ && activeInHierarchy_ && !destroying_) {
    raw->awoken_ = true;
    e.registerComponent(*raw);
    raw->awake();
    // Checked again because awake() may have disabled the component, deactivated the object or
    // marked the component for destruction.
    if (raw->enabled_ && activeInHierarchy_ && !raw->destroying_) e.setLive(*raw, true);
  }
  return raw;
}

Component* SceneObject::addComponent(const TypeInfo& type) {
  if (!type.create) {
    Log::warnf("object \"{}\": type {} cannot be created by name", name_, type.name);
    return nullptr;
  }
  return attach(type.create(), type);
}

Component* SceneObject::getComponent(const TypeInfo& type) const {
  for (auto& c : components_)
    if (!c->destroying_ && type.matches && type.matches(*c)) return c.get();
  return nullptr;
}

// --- Component / Behaviour ----------------------------------------------------

Engine& Component::engine() const { return Engine::current(); }

// The flag is stored in any case, so a component disabled before it is awakened is not set live by
// attach.
void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (awoken_ && object_->inScene_ && object_->activeInHierarchy_ && !destroying_)
    Engine::current().setLive(*this, on);
}

bool Component::isActiveAndEnabled() const { return live_ && !destroying_; }

// The routine runs up to its first wait before this returns, so the id may belong to one that has
// already ended.
RoutineId Behaviour::startRoutine(Routine r) { return Engine::current().routines().start(*this, std::move(r)); }
void Behaviour::stopRoutine(RoutineId id) { Engine::current().routines().stop(id); }
void Behaviour::stopAllRoutines() { Engine::current().routines().stopAll(*this); }
void Behaviour::invoke(std::function<void()> fn, float seconds) {
  Engine::current().routines().invoke(*this, std::move(fn), seconds, 0);
}
void Behaviour::invokeRepeating(std::function<void()> fn, float seconds, float interval) {
  Engine::current().routines().invoke(*this, std::move(fn), seconds, interval);
}
void Behaviour::cancelInvokes() { Engine::current().routines().cancelInvokes(*this); }

}  // namespace mp
