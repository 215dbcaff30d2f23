#pragma once
// A truck scene of the shipped content played in this process, headless, with
// the systems of a game run, so a test can put fingers on the on-screen
// controls (pointer events at a widget, as a player's touch arrives), switch
// scenes through the real buttons and look at the live objects.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "app/registration.h"
#include "engine/audio/audio_system.h"
#include "engine/content/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"

namespace mp::test {

class TruckRun {
 public:
  /// Starts `scene` with a fresh in-memory store holding `ints`; no demo driver.
  TruckRun(const std::string& scene, std::initializer_list<std::pair<const char*, int>> ints) {
    static bool registered = false;
    if (!registered) mp::app::registerAllTypes(), registered = true;
    mp::Assets::setContentRoot(MP_CONTENT_DIR);
    mp::Prefs::bind(store_.get());
    for (auto [key, value] : ints) mp::Prefs::setInt(key, value);
    mp::Application::setDemo(false);
    engine_ = std::make_unique<mp::Engine>(mp::EngineConfig{true});
    for (mp::System* s :
         std::initializer_list<mp::System*>{&input_, &bridge_, &ui_, &physics_, &scenes_, &renderer_, &audio_})
      engine_->addSystem(s);
    ok_ = scenes_.loadScene(scene);
  }
  ~TruckRun() {
    engine_->shutdown();
    engine_.reset();
    mp::Prefs::bind(nullptr);
  }
  TruckRun(const TruckRun&) = delete;
  TruckRun& operator=(const TruckRun&) = delete;

  bool loaded() const { return ok_; }
  /// Switches to `scene` at once, as a fresh start of it.
  bool load(const std::string& scene) { return scenes_.loadScene(scene); }
  mp::Engine& engine() { return *engine_; }
  void seconds(double s) {
    for (int i = 0; i < int(s * 60 + 0.5); ++i) engine_->frame(1.0 / 60);
  }
  /// Runs frames until the scene `name` is the active one (a background load takes a few); false after `limit` seconds.
  bool until(const std::string& name, double limit = 10) {
    for (int i = 0; i < int(limit * 60); ++i) {
      if (engine_->activeSceneName() == name) return true;
      engine_->frame(1.0 / 60);
    }
    return engine_->activeSceneName() == name;
  }
  /// The centre of a widget on screen, found by its scene path.
  mp::Vec2 centre(const std::string& path) {
    mp::SceneObject* o = engine_->find(path);
    mp::Rect r;
    EXPECT_TRUE(o && o->activeInHierarchy() && mp::screenRectOf(*o, r)) << path << " is not on screen";
    return r.center();
  }
  void down(int finger, mp::Vec2 at) { input_.state().pointerEvent(finger, at, true); }
  void move(int finger, mp::Vec2 to) { input_.state().pointerMove(finger, to); }
  void up(int finger, mp::Vec2 at) { input_.state().pointerEvent(finger, at, false); }
  /// The device's acceleration, as a phone's sensor reports it.
  void tilt(mp::Vec3 g) { input_.state().setAcceleration(g); }
  /// A tap on a widget: down this frame, up the next.
  void tap(const std::string& path) {
    mp::Vec2 at = centre(path);
    down(1, at);
    seconds(1.0 / 60);
    up(1, at);
    seconds(1.0 / 60);
  }

 private:
  /// The frame's pointer events to the user interface, in order, as the game hands them on.
  class Bridge : public mp::System {
   public:
    Bridge(mp::InputSystem& in, mp::UiSystem& ui) : in_(in), ui_(ui) {}
    void pollInput(mp::Engine&) override {
      for (const mp::PointerRecord& p : in_.state().pointerEvents()) {
        if (p.kind == mp::PointerRecord::Move) ui_.pointerMove(p.id, p.position);
        else ui_.pointer(p.id, p.position, p.kind == mp::PointerRecord::Down);
      }
    }

   private:
    mp::InputSystem& in_;
    mp::UiSystem& ui_;
  };

  std::unique_ptr<mp::PrefStore> store_ = mp::PrefStore::openInMemory();
  mp::Renderer renderer_{mp::RendererConfig{true}};
  mp::InputSystem input_;
  mp::UiSystem ui_{&renderer_};
  Bridge bridge_{input_, ui_};
  mp::PhysicsWorld physics_;
  mp::SceneManager scenes_;
  mp::AudioSystem audio_{mp::AudioSystemConfig::silent()};
  std::unique_ptr<mp::Engine> engine_;
  bool ok_ = false;
};


}  // namespace mp::test
