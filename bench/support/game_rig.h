#pragma once
// The systems a game run plugs into its engine, in the app's order, for
// benchmarks that load or run real scenes: offscreen renderer (drawing only
// when asked), input, user interface, physics, scenes, silent audio and an
// in-memory preference store flushed at the end of every frame that changed it.

#include <memory>

#include "engine/audio/audio_system.h"
#include "engine/content/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"

namespace mp::bench {

class GameRig {
 public:
  GameRig() : store_(PrefStore::openInMemory()), ui_(&renderer_), flusher_(*store_) { Prefs::bind(store_.get()); }
  ~GameRig() { Prefs::bind(nullptr); }
  GameRig(const GameRig&) = delete;
  GameRig& operator=(const GameRig&) = delete;

  /// Plugs the systems into a new engine; the rig outlives it.
  void plug(Engine& e) {
    for (System* s : std::initializer_list<System*>{&input_, &ui_, &physics_, &scenes_, &renderer_, &audio_, &flusher_})
      e.addSystem(s);
  }
  SceneManager& scenes() { return scenes_; }
  Renderer& renderer() { return renderer_; }

 private:
  class Flusher : public System {
   public:
    explicit Flusher(PrefStore& s) : store_(s) {}
    void frameEnd(Engine&) override {
      if (store_.dirty()) (void)store_.flush();
    }

   private:
    PrefStore& store_;
  };

  std::unique_ptr<PrefStore> store_;
  Renderer renderer_{RendererConfig{true}};
  InputSystem input_;
  UiSystem ui_;
  PhysicsWorld physics_;
  SceneManager scenes_;
  AudioSystem audio_{AudioSystemConfig::silent()};  // as a headless run plays
  Flusher flusher_;
};

}  // namespace mp::bench
