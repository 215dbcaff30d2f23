/*
 * Runs the opening screens: a timed splash that loads the next scene, menu buttons that load
 * scenes or quit, and the seeding of saved values on a first run. The types work independently of
 * each other; MainUtility and ControllSelection leave their results in Prefs for other code to
 * read. Each type registers its fields and operations under string names, so a renamed string no
 * longer matches content that uses the old one.
 */
#include "game/menus/splash.h"

#include "engine/content/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/saturating.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/play/pref_keys.h"

namespace game {

using mp::Prefs;

namespace {
// Stored for each flag seeded below. The first-run check tests for exactly this number, so
// changing it would make existing saves count as new and be seeded again.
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

// Runs as a routine, so the wait suspends only this function and the scene keeps updating until
// the load is requested.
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
  // The loading panel is optional, and it is switched on before the load is requested.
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

// Resolution and aspect are set on every awake; the early return below guards only the seeding.
// Once the first-run mark is stored, a changed `startingScore` no longer reaches that save, and
// the player's coins and settings are left as they are.
void MainUtility::awake() {
  mp::Screen::setResolution(xResolution, yResolution, true);
  if (auto* cam = mp::Camera::main()) cam->setAspect(16.0f / 9.0f);
  if (Prefs::getInt(keys::kFirstRun) == kYes) return;
  Prefs::setInt(keys::kFirstRun, kYes);
  Prefs::setInt(keys::level(0), kYes);
  Prefs::setInt(keys::kAmbientSound, kYes);
  Prefs::setInt(keys::kSea, kYes);
  Prefs::setInt(keys::truck(0), kYes);
  Prefs::setInt(keys::kAmplifyColor, kYes);
  Prefs::setFloat(keys::kViewDistance, kSeededViewDistance);
  Prefs::setInt(keys::kTruckCoins, startingScore);
}

// Works only with `developerKeys` on. H also deletes the first-run mark, so the next awake() seeds
// the starting values again.
void MainUtility::update() {
  if (!developerKeys) return;
  if (mp::Input::getKeyDown(mp::Key::H)) {
    Prefs::deleteAll();
    mp::Log::game("All saved data deleted");
  }
  // Adds to the stored total, so 5000 coins become 19000. The saturating add stops at the integer
  // limit, where a plain sum would overflow.
  if (mp::Input::getKeyDown(mp::Key::E)) Prefs::setInt(keys::kTruckCoins, mp::saturatingAdd(Prefs::getInt(keys::kTruckCoins), kCheatCoins));
}

void MainUtility::LoadLevel(std::string name) { (void)mp::Scenes::load(name); }
void MainUtility::Exit() { mp::Application::quit(); }
void MainUtility::SetTrue(mp::SceneObject* target) {
  if (target) target->setActive(true);
}
void MainUtility::SetFalse(mp::SceneObject* target) {
  if (target) target->setActive(false);
}
// Flips the object's own active flag, so two calls in a row restore the state it had.
void MainUtility::ToggleObject(mp::SceneObject* target) {
  if (target) target->setActive(!target->activeSelf());
}
void MainUtility::OpenURL(std::string val) { (void)mp::Application::openUrl(val); }

void ControllSelection::registerType() {
  mp::TypeRegistry::global()
      .add<ControllSelection>("ControllSelection")
      .op("SelectControl", &ControllSelection::SelectControl)
      .op("SetFalse", &ControllSelection::SetFalse);
}

void ControllSelection::SelectControl(int id) { Prefs::setInt(keys::kControll, id); }
void ControllSelection::SetFalse(mp::SceneObject* target) {
  if (target) target->setActive(false);
}

}  // namespace game
