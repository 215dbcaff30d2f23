#pragma once
// A subsystem plugged into the engine's frame (physics, rendering, audio, input
// devices, the preference store). The engine calls these at their places in the
// frame order; each has a default that does nothing.

namespace mp {

class Engine;

class System {
 public:
  virtual ~System() = default;
  virtual void pollInput(Engine&) {}
  /// One physics step of `dt` seconds: the world step and its callbacks.
  virtual void physicsStep(Engine&, float /*dt*/) {}
  /// After every-frame and after-frame hooks: draw (and visibility callbacks).
  virtual void render(Engine&) {}
  /// After end-of-frame routines: persist what changed.
  virtual void frameEnd(Engine&) {}
  /// Before the running scene's objects are destroyed for a scene switch.
  virtual void sceneUnloading(Engine&) {}
  /// After a new scene's objects have been created and activated.
  virtual void sceneLoaded(Engine&) {}
  /// The window lost (false) or regained (true) the input focus.
  virtual void focusChanged(Engine&, bool /*focused*/) {}
  /// The application is quitting (or the engine shuts down).
  virtual void shutdown(Engine&) {}
};

}  // namespace mp
