/*
 * Sets up an engine with physics, input, scenes and an in-memory store, and offers builders for
 * the HUD, bus templates and mode managers. A test usually stores its choices in the preferences
 * and run state first, then calls makeHud, then makeManager, and finally activates the manager
 * itself. Time moves only through frames(), seconds() and enterScene(), in steps of a sixtieth of
 * a second, which makes the timings repeatable. Run state and preferences are global, so they are
 * reset or bound in the constructor and released in the destructor. The object pointers kept here
 * belong to the engine and stop being valid once a test destroys its roots.
 */
#pragma once
// A bus level built in code: an engine with physics, input and scenes, an
// in-memory store, a HUD with its panels, a mode manager with level records
// and two bus templates, and a log of the game's lines.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_types.h"
#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register_render_types.h"
#include "engine/ui/image.h"
#include "engine/ui/register_ui_types.h"
#include "engine/ui/text.h"
#include "game/bus/play/mode_manager.h"
#include "game/bus/play/register_play_types.h"
#include "game/bus/play/ui_manager.h"
#include "game/run_state/run_state.h"
#include "game/shared/play/common_info.h"
#include "kits/buscar/controller_settings.h"
#include "kits/buscar/register_buscar_types.h"

namespace game::test {

// Has to agree with the 60 in seconds(), which turns a time into a number of these steps.
constexpr double kFrame = 1.0 / 60.0;

/// Game lines written while it lives.
struct LogCapture {
  std::vector<std::string> lines;
  // Needed to unregister in the destructor. The observer holds the address of this object, so a
  // capture must stay where it was constructed for as long as it is registered.
  int id;
  LogCapture() {
    // Silences the normal output while lines are being collected; the destructor turns it back on.
    mp::Log::setGameOutput(false);
    id = mp::Log::addObserver([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogCapture() {
    mp::Log::removeObserver(id);
    mp::Log::setGameOutput(true);
  }
  // Matches whole lines, so counting "0" doesn't pick up "30".
  int count(const std::string& l) const { return int(std::count(lines.begin(), lines.end(), l)); }
};

class LevelFixture : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the engine goes before the systems registered with
  // it and before the store. Keep the engine declared after them.
  mp::PhysicsWorld world;
  mp::InputSystem input;
  mp::SceneManager scenes;
  std::unique_ptr<mp::PrefStore> store = mp::PrefStore::openInMemory();
  mp::Engine engine;
  // Declared after the engine and so destroyed before it: lines written while the engine shuts
  // down are not collected.
  LogCapture log;
  std::filesystem::path content;

  // Null until makeHud runs. The panels and texts below are set by the same call and must not be
  // read before it.
  UIManager* hud = nullptr;
  mp::SceneObject *loadingPanel, *timerPanel, *pausedPanel, *winPanel, *losePanel, *startHint;
  mp::Text* timerText = nullptr;
  mp::Text *levelText = nullptr, *coinsText = nullptr, *winInfo = nullptr, *loseInfo = nullptr;
  std::vector<mp::SceneObject*> controlButtons;  ///< each with a "chosen" child
  mp::Image* steeringImage = nullptr;
  // In the order of creation, so after the first makeManager index 0 is "Bus1" and index 1 is
  // "Bus2".
  std::vector<mp::SceneObject*> busTemplates;
  // makeManager appends to this list. A test that builds several managers must clear it in
  // between, or index 0 would still mean a level of the first manager.
  std::vector<mp::SceneObject*> levelRoots;

  LevelFixture() {
    mp::registerPhysicsTypes();
    mp::registerRenderTypes();
    mp::registerUiTypes();
    mp::registerAudioTypes();
    mp::registerAnimTypes();
    mp::buscar::registerBuscarTypes();
    registerPlayTypes();
    // Clears the static run state that an earlier test in the same process may have left behind.
    resetRunState();
    mp::Prefs::bind(store.get());
    // Scenes the HUD's buttons load: tiny files with one object named after the scene.
    content = std::filesystem::temp_directory_path() / ("mp_play_" + std::to_string(::getpid()));
    std::filesystem::create_directories(content / "scenes");
    // The object's name carries the scene's name, so a test can tell which of the two scenes was
    // loaded.
    for (const char* name : {"MainManu", "Parking Mode city"}) {
      std::ofstream(content / "scenes" / (std::string(name) + ".json"))
          << R"({"objects": [{"name": "loaded )" << name << R"("}]})";
    }
    mp::Assets::setContentRoot(content.string());
    engine.addSystem(&input);
    engine.addSystem(&world);
    engine.addSystem(&scenes);
  }
  ~LevelFixture() override {
    // Unbound here because the store is freed right after this body, and the global preferences
    // would otherwise keep a dangling pointer.
    mp::Prefs::bind(nullptr);
    resetRunState();
    std::filesystem::remove_all(content);
  }

  /// Names the running scene (the HUD builds progress keys from it).
  void enterScene(const std::string& name) {
    // The callback builds nothing and reports success, so only the scene's name matters; the frame
    // that follows lets the request take effect.
    engine.requestSceneSwitch(name, [](mp::Engine&) { return true; });
    engine.frame(kFrame);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  // Rounds to the nearest frame instead of cutting off: 1.01 seconds is 60.6 frames and runs 61.
  void seconds(double s) { frames(int(s * 60 + 0.5)); }

  mp::SceneObject* panel(mp::SceneObject* parent, const char* name) {
    mp::SceneObject* o = engine.createObject(name, parent);
    return o;
  }

  void makeHud(bool canGiveReward = true) {
    mp::SceneObject* o = engine.createObject("HUD");
    // Inactive while it is put together, so the UIManager wakes with its children and fields
    // complete.
    o->setActive(false);
    o->addComponent<mp::AudioSource>()->playOnAwake = false;
    loadingPanel = panel(o, "Loading");
    // The timer, paused, win and lose panels are left active here. If a test finds one hidden, the
    // HUD hid it.
    timerPanel = panel(o, "Timer");
    timerText = panel(timerPanel, "Text")->addComponent<mp::Text>();
    // A text that no countdown produces, which makes an untouched label easy to recognise.
    timerText->setText("editor text");
    steeringImage = panel(o, "Steering")->addComponent<mp::Image>();
    pausedPanel = panel(o, "Paused");
    winPanel = panel(o, "Win");
    losePanel = panel(o, "Lose");
    startHint = panel(o, "Hint");
    panel(startHint, "Text")->addComponent<mp::Text>();
    startHint->setActive(false);
    levelText = panel(o, "Level")->addComponent<mp::Text>();
    coinsText = panel(o, "Coins")->addComponent<mp::Text>();
    winInfo = panel(winPanel, "Info")->addComponent<mp::Text>();
    loseInfo = panel(losePanel, "Info")->addComponent<mp::Text>();
    // Some tests call makeHud once per case; the buttons of the earlier HUD are destroyed by then
    // and must not be handed to the new one.
    controlButtons.clear();
    for (int i = 0; i < 4; ++i) {
      controlButtons.push_back(panel(o, "Control"));
      panel(controlButtons.back(), "chosen")->setActive(false);
    }
    hud = o->addComponent<UIManager>();
    hud->startHint = startHint;
    hud->levelText = levelText;
    hud->coinsText = coinsText;
    hud->winInfoText = winInfo;
    hud->loseInfoText = loseInfo;
    for (auto* b : controlButtons) hud->controlButtons.emplace_back(b);
    hud->loadingPanel = loadingPanel;
    hud->timerPanel = timerPanel;
    hud->timerText = timerText;
    hud->steeringImage = steeringImage;
    hud->pausedPanel = pausedPanel;
    hud->winPanel = winPanel;
    hud->losePanel = losePanel;
    hud->canGiveReward = canGiveReward;
    o->setActive(true);
  }

  /// A bus template: a body with a box tagged "Player" and the three dressing children.
  mp::SceneObject* makeBusTemplate(const std::string& name) {
    // Created detached, so the template isn't one of the scene's roots and spawnedBus() can't
    // mistake it for a live bus.
    mp::SceneObject* root = engine.createDetached(name, nullptr, false);
    root->setTag("Player");
    root->addComponent<mp::BoxCollider>()->setSize({2.5f, 3, 11});
    auto* rb = root->addComponent<mp::Rigidbody>();
    rb->setMass(11000);
    // These scenes have no ground, and with gravity the bus would fall away from its starting
    // point.
    rb->setUseGravity(false);
    for (const char* part : {"Back Flag", "rightSticker", "leftSticker"}) {
      mp::SceneObject* c = engine.createDetached(part, root, false);
      // Each part gets a material of its own, so comparing pointers shows whether the dressing
      // replaced it or left it alone.
      c->addComponent<mp::MeshRenderer>()->setSharedMaterial(std::make_shared<mp::Material>());
    }
    engine.makeTemplate(root);
    busTemplates.push_back(root);
    return root;
  }

  /// A manager of type T with `levels` inactive level roots and start points, and two buses.
  template <class T>
  T* makeManager(int levels, float time = 30) {
    mp::SceneObject* o = engine.createObject("Manager");
    // The manager is returned inactive. The caller can still change fields or templates and then
    // activates it, which is when it picks its level.
    o->setActive(false);
    auto* m = o->template addComponent<T>();
    for (const char* bus : {"Bus1", "Bus2"}) {
      mp::TemplateRef ref;
      ref.path = bus;
      ref.root = makeBusTemplate(bus);
      m->players.push_back(ref);
    }
    for (int i = 0; i < levels; ++i) {
      mp::SceneObject* root = engine.createObject("Level " + std::to_string(i));
      root->setActive(false);
      mp::SceneObject* start = engine.createObject("Start", root);
      // Place and heading both depend on the index, so the bus reveals which level was used: level
      // 12 starts at x 1200, turned by 120 degrees.
      start->setWorldPose({float(i) * 100, 0, 5}, mp::eulerDegrees({0, float(i) * 10, 0}));
      LevelInfo info;
      info.level = root;
      info.startingPoint = start;
      info.time = time;
      m->levelInfos.push_back(info);
      levelRoots.push_back(root);
    }
    return m;
  }

  /// The live copy of a bus (name + " (Clone)" or the template's name), or nullptr.
  mp::SceneObject* spawnedBus() {
    // Looks at root objects only and returns the first with the tag. A bus that carries the tag on
    // a child is not found.
    for (auto* r : engine.roots())
      if (r->compareTag("Player")) return r;
    return nullptr;
  }
};

}  // namespace game::test
