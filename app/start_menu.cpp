/*
 * Starts the chosen game's scene from the menu and spins display objects. Registered ops and key
 * presses end in the same Play methods, which share one existence check before requesting a load.
 */
#include "app/start_menu.h"

#include "engine/content/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace mp::app {

void StartMenu::registerType() {
  TypeRegistry::global()
      .add<StartMenu>("StartMenu")
      .field("busScene", &StartMenu::busScene)
      .field("truckScene", &StartMenu::truckScene)
      .op("PlayBusGame", &StartMenu::PlayBusGame)
      .op("PlayTruckGame", &StartMenu::PlayTruckGame)
      .op("Quit", &StartMenu::Quit);
}

void StartMenu::open(const std::string& scene, const char* game) {
  // A missing scene only logs a warning, so the menu stays usable; game serves just to word that
  // message.
  if (!SceneManager::sceneExists(scene)) {
    Log::warnf("the {} game's first scene \"{}\" is not in this build yet", game, scene);
    return;
  }
  (void)Scenes::loadAsync(scene);
}

void StartMenu::PlayBusGame() { open(busScene, "bus"); }
void StartMenu::PlayTruckGame() { open(truckScene, "truck"); }
void StartMenu::Quit() { Application::quit(); }

void StartMenu::update() {
  if (Input::getKeyDown(Key::B)) PlayBusGame();
  if (Input::getKeyDown(Key::T)) PlayTruckGame();
  if (Input::getKeyDown(Key::Escape)) Quit();
}

void Turntable::registerType() {
  TypeRegistry::global().add<Turntable>("Turntable").field("degreesPerSecond", &Turntable::degreesPerSecond);
}

// Scaling by frame time keeps the speed independent of frame rate: at 20 degrees per second, a
// 0.05 s frame turns 1 degree.
void Turntable::update() { object().rotate(Vec3(0, degreesPerSecond * Time::deltaTime(), 0), true); }

}  // namespace mp::app
