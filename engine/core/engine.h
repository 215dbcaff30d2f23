#pragma once
// The engine: owns the scene objects, the clock, the routines and the plugged-in
// systems, and runs the frame.
//
// Frame order (Engine::frame):
//   1. apply a pending scene switch
//   2. poll input (systems)
//   3. run queued main-thread work (posted from other threads)
//   4. first-frame hooks (start) of behaviours that have not had one
//   5. physics steps due, each: fixedUpdate hooks, routines waiting for a physics
//      step, the systems' physicsStep (world step, trigger/collision callbacks)
//   6. every-frame hooks (update)
//   7. routines and timed calls that are due
//   8. after-frame hooks (lateUpdate)
//   9. render (systems), then the label pass (onGui) is drawn by the renderer
//  10. end-of-frame routines
//  11. systems' frameEnd (the preference store flush)
//  12. remove destroyed objects
//
// Mutating the object tree from hooks is allowed: new behaviours join the lists
// at once (their start runs next frame), destroyed ones are skipped and removed
// at the end of the frame.

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/registry.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene_object.h"
#include "engine/core/system.h"
#include "engine/core/time.h"

namespace mp {

struct EngineConfig {
  bool headless = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine of this process (one at a time); asserts that there is one.
  static Engine& current();
  static Engine* currentOrNull();

  const EngineConfig& config() const { return config_; }
  /// Unique per engine in this process, so caches can tell engines apart.
  uint64_t serial() const { return serial_; }
  bool headless() const { return config_.headless; }

  /// Runs one frame of `realDt` seconds of real time.
  void frame(double realDt);
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  /// Seconds of frame clock (unscaled) since the engine started.
  double frameClock() const { return clock_.realtime; }

  // Systems: called in the order added; the engine does not own them.
  void addSystem(System* s);
  void removeSystem(System* s);
  template <class S> S* system() const {
    for (auto* s : systems_)
      if (auto* t = dynamic_cast<S*>(s)) return t;
    return nullptr;
  }

  // Objects.
  /// A new active object at the root of the running scene, or under `parent`.
  SceneObject* createObject(std::string name, SceneObject* parent = nullptr);
  /// A detached object tree for content staging or templates: never awakened
  /// until attachToScene.
  SceneObject* createDetached(std::string name, SceneObject* parent, bool isTemplate);
  /// Moves a staged root into the running scene and wakes it (awake, onEnable).
  void attachToScene(SceneObject* root);
  /// The same for many roots at once, in their order (a loaded scene's roots).
  void attachToScene(std::span<SceneObject* const> roots);
  /// Marks a detached tree as a template: copied, never awakened, kept across scenes.
  void makeTemplate(SceneObject* root);
  /// Destroys a detached tree at once, without hooks (a load that failed).
  void discardDetached(SceneObject* root);
  /// Marks the object and its children for removal at the end of the frame.
  void destroy(SceneObject* o);
  void destroy(Component* c);
  /// Runs fn(o) for every object in the running scene, depth first.
  void forEachObject(const std::function<void(SceneObject&)>& fn, bool includeInactive = true);
  const std::vector<SceneObject*>& roots() const { return roots_; }
  void dontDestroyOnLoad(SceneObject* o);

  /// Deep copy of an object tree (a template or a live object) with all
  /// component fields; references inside the tree point into the copy.
  SceneObject* instantiate(const SceneObject& original, SceneObject* parent = nullptr);
  SceneObject* instantiate(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  /// A staged deep copy (not in the scene, not awake): content builds template instances this way.
  SceneObject* copyDetached(const SceneObject& original);

  // Finding (active objects of the running scene only, as players see them).
  SceneObject* findWithTag(std::string_view tag);
  std::vector<SceneObject*> findAllWithTag(std::string_view tag);
  /// By name, or by path "A/B" from a root.
  SceneObject* find(std::string_view nameOrPath);
  template <class T> T* findObjectOfType(bool includeInactive = false);
  template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false);
  Component* findComponentOfType(const TypeInfo& t, bool includeInactive = false);

  // Scenes: content decides what a scene is; the engine switches at frame start.
  const std::string& activeSceneName() const { return sceneName_; }
  /// Replaces the running scene at the start of the next frame: destroys every
  /// object not marked to survive, then calls build.
  void requestSceneSwitch(std::string name, std::function<bool(Engine&)> build);
  bool sceneSwitchPending() const { return bool(pendingBuild_); }

  // Routines and timed calls.
  RoutineScheduler& routines() { return scheduler_; }

  /// Queues work for the main thread (step 3); safe from any thread.
  void post(std::function<void()> fn);

  // Application.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  /// Tells behaviours (onApplicationFocus).
  void notifyFocus(bool focused);
  /// Quit: onApplicationQuit on every behaviour, then the systems' shutdown.
  void shutdown();

  // Handle table.
  Entity* resolve(Handle h) const;

 private:
  friend class SceneObject;
  friend class Component;
  friend class Behaviour;

  Handle allocHandle(Entity* e);
  SceneObject* newObject(std::string name, SceneObject* parent);
  void freeHandle(Handle h);
  void registerComponent(Component& c);
  void onActiveChanged(SceneObject& o);
  void wake(SceneObject& o);
  void setLive(Component& c, bool live);
  void refreshLive(SceneObject& o);
  void removeNow(SceneObject* o, bool callHooks);
  void removeTrees(std::span<SceneObject* const> tops, bool callHooks);
  void removeComponentNow(Component* c, bool callHooks);
  void removeDestroyed();
  void applySceneSwitch();
  void attachCopy(SceneObject* copy, SceneObject* parent);
  void runMainThreadQueue();
  void runStarts();
  void physicsSteps();
  template <class F> void dispatch(std::vector<Behaviour*>& list, F&& f);
  SceneObject* copyTree(const SceneObject& src, SceneObject* parent, Remap& remap,
                        std::vector<std::pair<Component*, const Component*>>& comps);

  struct Slot {
    Entity* ptr = nullptr;
    uint32_t generation = 1;
  };

  EngineConfig config_;
  uint64_t serial_;
  uint32_t baseGeneration_ = 1;
  Clock clock_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<SceneObject*> roots_;     ///< running scene roots (survivors included)
  std::vector<SceneObject*> detached_;  ///< staged and template roots
  std::vector<System*> systems_;
  std::vector<Behaviour*> updates_, fixedUpdates_, lateUpdates_, guis_, starts_;
  std::vector<Behaviour*> startScratch_;
  std::vector<SceneObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<SceneObject*> destroySorted_;  ///< reused by removeDestroyed
  struct RemoveScratch {
    std::vector<SceneObject*> all, sorted;
    std::vector<size_t> begins;
  } removeScratch_;                          ///< reused by removeTrees
  std::vector<SceneObject*> leavingScratch_;  ///< reused by applySceneSwitch
  RoutineScheduler scheduler_;
  std::string sceneName_;
  std::string pendingName_;
  std::function<bool(Engine&)> pendingBuild_;
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_, postedScratch_;
  bool quitRequested_ = false;
  bool shutDown_ = false;
  bool guiPassRan_ = false;

 public:
  /// The label pass: the renderer calls this where it draws labels.
  void runGuiPass();
};

template <class T>
T* Engine::findObjectOfType(bool includeInactive) {
  T* found = nullptr;
  for (auto* r : roots_) {
    if (found) break;
    found = r->getComponentInChildren<T>(includeInactive);
  }
  return found;
}
template <class T>
std::vector<T*> Engine::findObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  for (auto* r : roots_)
    for (auto* t : r->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

}  // namespace mp
