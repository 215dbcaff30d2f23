#pragma once
// A scene object: name, tag, layer, an own active flag, a placement in a tree
// (parent, children, local position/rotation/scale) and its components.
// Objects are created and destroyed through the Engine; never delete one.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/entity_arena.h"
#include "engine/core/math.h"

namespace mp {

class TypeInfo;

class SceneObject final : public Entity {
 public:
  using Children = std::vector<SceneObject*, SceneAllocator<SceneObject*>>;
  using Components = std::vector<std::unique_ptr<Component>, SceneAllocator<std::unique_ptr<Component>>>;

  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  /// Layers are 0..31; others are refused with a warning.
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  /// Marked for removal at the end of this frame.
  bool destroying() const { return destroying_; }
  /// Part of a loaded template, not of the running scene: never awakened.
  bool isTemplate() const { return template_; }
  bool survivesSceneChange() const { return survivor_; }

  // Placement.
  SceneObject* parent() const { return parent_; }
  /// Reparents; keepWorld keeps the world pose (otherwise the local one).
  void setParent(SceneObject* parent, bool keepWorld = true);
  const Children& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  SceneObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  /// Child by a path of names, "A/B/C"; nullptr when absent.
  SceneObject* find(std::string_view path) const;
  /// Scene path from the root, "Canvas/Panel/Button".
  std::string path() const;
  SceneObject* root();
  bool isChildOf(const SceneObject& ancestor) const;
  size_t siblingIndex() const;

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return toEulerDegrees(localRotation_); }
  void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(eulerDegrees(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 degrees) { setRotation(eulerDegrees(degrees)); }
  /// Sets position and rotation in one go (physics writes poses this way).
  void setWorldPose(Vec3 p, Quat q);

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  Vec3 transformPoint(Vec3 p) const;
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const;
  Vec3 inverseTransformDirection(Vec3 d) const;
  void translate(Vec3 delta, bool worldSpace = false);
  void rotate(Vec3 eulerDegreesDelta, bool worldSpace = false);
  void lookAt(Vec3 target, Vec3 worldUp = kUp);

  /// Bumped whenever this object's world pose may have changed.
  uint32_t poseVersion() const { return poseVersion_; }

  // Components.
  template <class T, class... A>
  T* addComponent(A&&... args);
  /// Adds a component made by the type registry (content, copies).
  Component* addComponent(const TypeInfo& type);
  const Components& components() const { return components_; }
  /// The hooks (kHook...) of any of its components' types, so a per-frame
  /// question such as "does anything here listen for visibility" is one test.
  uint32_t componentHooks() const { return componentHooks_; }
  /// Counts the times any object's componentHooks() gained a bit (they never
  /// lose one), so an answer kept from them knows when to ask again.
  static uint64_t hookGrowth();
  template <class T> T* getComponent() const;
  template <class T> std::vector<T*> getComponents() const;
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* getComponentInParent() const;
  Component* getComponent(const TypeInfo& type) const;

 private:
  friend class Engine;
  friend class Component;
  SceneObject() = default;
  Component* attach(std::unique_ptr<Component> c, const TypeInfo& type);
  void markPoseChanged();
  void updateActiveInHierarchy();
  void notifyParentChanged();

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroying_ = false;
  bool template_ = false;
  bool survivor_ = false;
  uint32_t componentHooks_ = 0;  ///< may keep a removed component's bits: a superset
  bool inScene_ = false;  ///< attached to the running scene (not staged, not a template)
  SceneObject* parent_ = nullptr;
  Children children_;
  // Next to children_: a moved body marks its whole subtree every step, one cache line an object.
  mutable bool worldDirty_ = true;
  mutable bool rotationDirty_ = true;
  mutable bool inverseDirty_ = true;
  uint32_t poseVersion_ = 0;
  Components components_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable Mat4 world_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};  ///< rotation() of a child, kept until a pose above changes
  mutable Mat4 worldInverse_{1};  ///< worldToLocal(), kept the same way (children placed in world space ask it)
};

template <class T> const TypeInfo& typeOf();

template <class T, class... A>
T* SceneObject::addComponent(A&&... args) {
  return static_cast<T*>(attach(std::make_unique<T>(std::forward<A>(args)...), typeOf<T>()));
}

template <class T> T* SceneObject::getComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
  return nullptr;
}
template <class T> std::vector<T*> SceneObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
  return out;
}
template <class T> T* SceneObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && !template_) return nullptr;
  if (auto* t = getComponent<T>()) return t;
  for (auto* c : children_)
    if (auto* t = c->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}
template <class T> std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_ && !template_) return out;
  for (auto* t : getComponents<T>()) out.push_back(t);
  for (auto* c : children_)
    for (auto* t : c->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}
template <class T> T* SceneObject::getComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (auto* t = o->getComponent<T>()) return t;
  return nullptr;
}

inline const std::string& Component::name() const { return object_->name(); }
template <class T> T* Component::getComponent() const { return object_->getComponent<T>(); }
template <class T> T* Component::getComponentInChildren(bool inc) const { return object_->getComponentInChildren<T>(inc); }
template <class T> T* Component::getComponentInParent() const { return object_->getComponentInParent<T>(); }

}  // namespace mp

// addComponent<T> needs typeOf<T>(), defined with the registry.
#include "engine/core/registry.h"
