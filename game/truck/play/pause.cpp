/*
 * Stops and restarts the level through the engine's global time scale, with the panel switched on
 * and off beside it. SetPause is reached from the menu operations or from a loss of focus, and
 * each way out of the panel puts the scale back to 1.
 */
#include "game/truck/play/pause.h"

#include "engine/content/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "game/truck/play/item_manager.h"

namespace game {

using namespace mp;

void Pause::registerType() {
  TypeRegistry::global()
      .add<Pause>("Pause")
      .field("PauseMenu", &Pause::PauseMenu)
      .field("ScoreText", &Pause::ScoreText)
      .op("SetPause", &Pause::SetPause)
      .op("Resume", &Pause::Resume)
      .op("Retry", &Pause::Retry)
      .op("Exit", &Pause::Exit);
}

void Pause::SetPause() {
  if (Text* t = ScoreText.get())
    if (auto* manager = engine().findObjectOfType<ItemManager>()) t->text = std::to_string(manager->TotalScore);
  if (SceneObject* panel = PauseMenu.get()) panel->setActive(true);
  Time::setTimeScale(0);
}

void Pause::Resume() {
  Time::setTimeScale(1);
  if (SceneObject* panel = PauseMenu.get()) panel->setActive(false);
}

void Pause::Retry() {
  // Set before the load, since the pause leaves the scale at 0 and a fuel-out leaves it at 0.4343.
  Time::setTimeScale(1);
  (void)Scenes::load(Scenes::activeName());
}

void Pause::Exit(std::string name) {
  Time::setTimeScale(1);
  (void)Scenes::load(name);
}

void Pause::onApplicationFocus(bool focused) {
  if (focused || Time::timeScale() == 0) return;
  auto* manager = engine().findObjectOfType<ItemManager>();
  // Pausing after a fuel-out would let Resume replace the slow motion with full speed. A scene
  // without a score keeper is still paused.
  if (manager && manager->state != LevelState::Running) return;
  SetPause();
}

}  // namespace game
