#pragma once
// Components: the parts of a scene object. Every component has an enabled flag
// and the engine-side lifecycle; Behaviour adds the game hooks.
//
// Lifecycle, in order (see Engine for the frame order):
//   awake()     once, when the object is first active in the hierarchy
//   onEnable()  each time the component becomes active and enabled
//   start()     once, on the first frame on which it is active and enabled (Behaviour)
//   onDisable() each time it stops being active and enabled (also before destroy)
//   onDestroy() once, when the object or component is removed, if awake() ran
//   onParentChanged() after the object or an ancestor is reparented (awake components)

#include <string>

#include "engine/core/handle.h"

namespace mp {

class SceneObject;
class TypeInfo;
class Engine;

class Component : public Entity {
 public:
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  const TypeInfo& type() const { return *type_; }
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  /// Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool awoken() const { return awoken_; }
  /// Marked for removal at the end of this frame (itself or its object).
  bool destroying() const { return destroying_; }

  // Conveniences on the owning object.
  const std::string& name() const;
  template <class T> T* getComponent() const;
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;
  template <class T> T* getComponentInParent() const;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  /// After this component's object, or one of its ancestors, got a new parent.
  virtual void onParentChanged() {}

 private:
  friend class SceneObject;
  friend class Engine;
  friend class TypeRegistry;
  friend class Behaviour;
  // The flags the hook lists read are changed only through these, which keep
  // hookReady_ in step: the every-frame dispatch tests that one byte per call.
  void setLiveFlag(bool on) { live_ = on, hookReady_ = ready(); }
  void markDestroying() { destroying_ = true, hookReady_ = false; }
  void markStarted() { started_ = true, hookReady_ = ready(); }
  bool ready() const { return live_ && started_ && !destroying_; }

  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;        ///< onEnable ran and onDisable has not
  bool destroying_ = false;  ///< removal pending at the end of the frame
  bool started_ = false;     ///< behaviours: start ran (or was due and skipped)
  bool hookReady_ = false;   ///< live, started and not destroying: its hooks run
};

}  // namespace mp
