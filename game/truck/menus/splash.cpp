/*
 * Takes the player from the splash to the truck menu and backs the menu's general buttons for
 * scenes, panels, links and quitting. On a first run MainUtility also fills the preference store
 * with the starting coins and the first level and truck. It does so in awake, while the level
 * list, showroom and upgrade shop read those keys in start. ControllSelection keeps the stored
 * control id and its visible mark in step.
 */
#include "game/truck/menus/splash.h"

#include "engine/content/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/saturating.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/text.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/menus/level_select.h"
#include "game/truck/menus/upgrade_system.h"

namespace game {

using mp::Prefs;

namespace {
// Has to equal the kYes of level_select.cpp and upgrade_system.cpp: the ownership flags seeded
// here are tested there.
constexpr int kYes = 3;
constexpr float kSeededViewDistance = 430;
constexpr int kCheatCoins = 14000;
}  // namespace

void Splash::registerType() {
  mp::TypeRegistry::global()
      .add<Splash>("Splash")
      .field("scenetoLoad", &Splash::scenetoLoad)
      .field("waitTime", &Splash::waitTime);
}

void Splash::start() { startRoutine(WaitThenLoadScene()); }

// A routine, so start() returns at once and the splash keeps running during the wait.
mp::Routine Splash::WaitThenLoadScene() {
  co_await mp::WaitSeconds(waitTime);
  (void)mp::Scenes::loadAsync(scenetoLoad);
}

void MainMenu::registerType() {
  mp::TypeRegistry::global()
      .add<MainMenu>("MainMenu")
      .field("Loading", &MainMenu::Loading)
      .op("LoadLevel", &MainMenu::LoadLevel)
      .op("Exit", &MainMenu::Exit);
}

void MainMenu::LoadLevel(std::string name) {
  // The loading panel goes up before the load is requested.
  if (auto* l = Loading.get()) l->setActive(true);
  (void)mp::Scenes::load(name);
}

void MainMenu::Exit() { mp::Application::quit(); }

void MainUtility::registerType() {
  mp::TypeRegistry::global()
      .add<MainUtility>("MainUtility")
      .field("startingScore", &MainUtility::startingScore)
      .field("xResolution", &MainUtility::xResolution)
      .field("yResolution", &MainUtility::yResolution)
      .op("LoadLevel", &MainUtility::LoadLevel)
      .op("Exit", &MainUtility::Exit)
      .op("SetTrue", &MainUtility::SetTrue)
      .op("SetFalse", &MainUtility::SetFalse)
      .op("ToggleObject", &MainUtility::ToggleObject)
      .op("OpenURL", &MainUtility::OpenURL);
}

void MainUtility::awake() {
  // Runs at every awake, ahead of the first-run test, so the screen size is not part of the
  // one-time seeding.
  mp::Screen::setResolution(xResolution, yResolution, true);
  // The camera takes the window's own shape: a fixed 16:9 would stretch the picture on any other screen.
  if (auto* cam = mp::Camera::main()) cam->resetAspect();
  // Everything below happens once per store. Later runs must stop here, or the player's coins
  // would be reset to startingScore.
  if (Prefs::getInt(keys::kFirstRun) == kYes) return;
  Prefs::setInt(keys::kFirstRun, kYes);
  // Level 0 and truck 0 are owned from the start, so a new player can drive without buying
  // anything.
  Prefs::setInt(keys::level(0), kYes);
  Prefs::setInt(keys::kAmbientSound, kYes);
  Prefs::setInt(keys::kSea, kYes);
  Prefs::setInt(keys::truck(0), kYes);
  Prefs::setInt(keys::kAmplifyColor, kYes);
  Prefs::setFloat(keys::kViewDistance, kSeededViewDistance);
  Prefs::setInt(keys::kTruckCoins, startingScore);
}

void MainUtility::update() {
  if (!developerKeys) return;
  if (mp::Input::getKeyDown(mp::Key::H)) {
    // This removes the first-run flag too, so the next awake seeds the store again. Captions
    // already on screen are not refreshed here.
    Prefs::deleteAll();
    mp::Log::game("All saved data deleted");
  }
  if (mp::Input::getKeyDown(mp::Key::E)) {
    // Saturating, so a balance within 14000 of the largest int stops at that limit instead of
    // overflowing.
    const int coins = mp::saturatingAdd(Prefs::getInt(keys::kTruckCoins), kCheatCoins);
    Prefs::setInt(keys::kTruckCoins, coins);
    showCoins(coins);
  }
}

// Every coin caption of the menu, so the added coins show at once, not at the next purchase.
void MainUtility::showCoins(int coins) {
  const std::string text = std::to_string(coins);
  auto set = [&](const mp::Ref<mp::Text>& t) {
    if (mp::Text* p = t.get()) p->setText(text);
  };
  for (LevelSelect* l : engine().findObjectsOfType<LevelSelect>(true)) set(l->TotalCoins);
  for (VehicleSelect* v : engine().findObjectsOfType<VehicleSelect>(true)) set(v->TotalScore);
  for (UpgradeSystem* u : engine().findObjectsOfType<UpgradeSystem>(true)) set(u->ScoreTXT);
}

void MainUtility::LoadLevel(std::string name) { (void)mp::Scenes::load(name); }
void MainUtility::Exit() { mp::Application::quit(); }
void MainUtility::SetTrue(mp::SceneObject* target) {
  if (target) target->setActive(true);
}
void MainUtility::SetFalse(mp::SceneObject* target) {
  if (target) target->setActive(false);
}
void MainUtility::ToggleObject(mp::SceneObject* target) {
  // Reads the object's own flag, not whether a parent hides it, so a press flips the same flag
  // that setActive writes.
  if (target) target->setActive(!target->activeSelf());
}
void MainUtility::OpenURL(std::string val) { (void)mp::Application::openUrl(val); }

void ControllSelection::registerType() {
  mp::TypeRegistry::global()
      .add<ControllSelection>("ControllSelection")
      .field("marks", &ControllSelection::marks)
      .op("SelectControl", &ControllSelection::SelectControl)
      .op("SetFalse", &ControllSelection::SetFalse);
}

// The id is stored without a range check; one that has no mark simply leaves all marks off.
void ControllSelection::SelectControl(int id) {
  Prefs::setInt(keys::kControll, id);
  mark(id);
}

void ControllSelection::start() {
  // Nothing chosen yet: no mark, the level keeps its keyboard layout on a desktop.
  mark(Prefs::hasKey(keys::kControll) ? Prefs::getInt(keys::kControll) : -1);
}

// Visits all marks instead of just the new one, which clears the previous choice: id 1 of three
// gives off, on, off. An id of -1 equals no index and so clears them all.
void ControllSelection::mark(int id) {
  for (size_t i = 0; i < marks.size(); ++i)
    if (mp::SceneObject* m = marks[i].get()) m->setActive(int(i) == id);
}
void ControllSelection::SetFalse(mp::SceneObject* target) {
  if (target) target->setActive(false);
}

}  // namespace game
