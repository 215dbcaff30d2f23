#pragma once
// Behaviour: a component with the game hooks. The engine calls them in the
// frame order documented on Engine; a hook runs only while the behaviour is
// active and enabled (trigger and collision callbacks included).

#include <functional>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace mp {

class Collider;   // engine/physics
struct Collision; // engine/physics

class Behaviour : public Component {
 public:
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  /// The immediate label pass, drawn over everything.
  virtual void onGui() {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onBecameVisible() {}
  virtual void onBecameInvisible() {}
  virtual void onApplicationFocus(bool /*focused*/) {}
  virtual void onApplicationQuit() {}

  bool started() const { return started_; }

  /// Starts a routine owned by this behaviour; it runs at once up to its first wait.
  RoutineId startRoutine(Routine r);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  /// Runs fn after `seconds` of game time, unless this behaviour's object is gone.
  void invoke(std::function<void()> fn, float seconds);
  /// Runs fn after `seconds`, then every `interval` seconds.
  void invokeRepeating(std::function<void()> fn, float seconds, float interval);
  void cancelInvokes();

 private:
  friend class Engine;
  bool startQueued_ = false;
};

}  // namespace mp
