/*
 * Sets up a bus level from the choices held in CommonInfo and the preferences. Creation applies
 * the scene's look and activates one level; the bus is then instantiated at that level's starting
 * point, dressed and, where the scene wants it, passed to the HUD. Virtual methods decide when the
 * bus appears and who learns of it, so the order of the steps lives in the base class. The level
 * must be chosen before the bus is spawned or the countdown starts, because both read
 * currentLevel().
 */
#include "game/bus/play/mode_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "game/bus/play/ui_manager.h"
#include "game/shared/play/common_info.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using mp::Log;
using mp::Prefs;
using mp::SceneObject;

namespace {

void setActive(const mp::Ref<SceneObject>& r, bool on) {
  if (SceneObject* o = r.get()) o->setActive(on);
}

/// Direct child by name (the template's dressing points).
SceneObject* childNamed(SceneObject& parent, std::string_view name) {
  for (SceneObject* c : parent.children())
    if (c->name() == name) return c;
  return nullptr;
}

// Works for any option type with a `material` member. The child, its renderer and the stored index
// are checked in turn, and a failure leaves the template's look in place with a warning.
template <class Option>
void dressChild(SceneObject& bus, const char* childName, const std::vector<Option>& options, const std::string& key) {
  SceneObject* child = childNamed(bus, childName);
  auto* renderer = child ? child->getComponent<mp::MeshRenderer>() : nullptr;
  if (!renderer) {
    Log::warnf("bus \"{}\" has no \"{}\" with a mesh renderer; it keeps its look", bus.name(), childName);
    return;
  }
  // A bus that has no stored choice yet gets option 0.
  int choice = Prefs::getInt(key, 0);
  if (choice < 0 || size_t(choice) >= options.size()) {
    Log::warnf("\"{}\" holds {}, outside the {} options; \"{}\" keeps its look", key, choice, options.size(), childName);
    return;
  }
  const auto& material = options[size_t(choice)].material;
  if (material) renderer->setSharedMaterial(material.ptr);
}

}  // namespace

const LevelInfo* ModeManager::currentLevel() const {
  // The sign is tested before the cast, since a negative index would become a huge size_t. Callers
  // must handle the nullptr.
  if (levelIndex < 0 || size_t(levelIndex) >= levelInfos.size()) return nullptr;
  return &levelInfos[size_t(levelIndex)];
}

void ModeManager::chooseLevel() {
  // A test run takes its level and its timer flag from the scene's fields; otherwise both come
  // from CommonInfo, which overwrites the timerLevel set in the scene.
  if (isTesting) {
    levelIndex = levelToTest;
  } else {
    levelIndex = CommonInfo::Leveltoload;
    timerLevel = CommonInfo::mode == CommonInfo::TIMER_MODE;
  }
  // With no levels the index stays unusable, so currentLevel() gives nullptr and SetupPlayer()
  // returns without a bus.
  if (levelInfos.empty()) {
    Log::warnf("{} on \"{}\" lists no levels", type().name, object().name());
    return;
  }
  if (levelIndex < 0 || size_t(levelIndex) >= levelInfos.size()) {
    Log::warnf("level {} is not among the {} levels of this scene; playing level 0", levelIndex, levelInfos.size());
    levelIndex = 0;
  }
  setActive(levelInfos[size_t(levelIndex)].level, true);
}

void ModeManager::awake() {
  applyLook();
  chooseLevel();
  if (spawnsAtCreation()) SetupPlayer();
}

void ModeManager::start() {
  // By the first frame a HUD created with the scene has set UIManager::instance in its awake(),
  // which the hand-over in SetupPlayer() relies on.
  if (!spawnsAtCreation()) SetupPlayer();
  ModeSelection();
}

mp::Quat ModeManager::GetPlayerRotation() const {
  const LevelInfo* l = currentLevel();
  SceneObject* p = l ? l->startingPoint.get() : nullptr;
  // Without a starting point the bus gets the identity rotation (w is the first argument),
  // matching the zero position used in SetupPlayer().
  return p ? p->rotation() : mp::Quat(1, 0, 0, 0);
}

void ModeManager::SetupPlayer() {
  const LevelInfo* l = currentLevel();
  if (!l) return;
  int i = Prefs::getInt(CommonInfo::CURRENT_CAR, 0);
  if (players.empty()) {
    Log::warnf("{} has no bus templates to spawn", type().name);
    return;
  }
  // An empty slot is treated like an index out of range. If slot 0 is empty too, the check on
  // `templ` below ends the spawn without a bus.
  if (i < 0 || size_t(i) >= players.size() || !players[size_t(i)]) {
    Log::warnf("\"currentCar\" holds {}, outside the {} buses; spawning the first", i, players.size());
    i = 0;
  }
  SceneObject* templ = players[size_t(i)].get();
  if (!templ) return;
  SceneObject* start = l->startingPoint.get();
  mp::Vec3 at = start ? start->position() : mp::Vec3(0);
  SceneObject* bus = engine().instantiate(*templ, at, GetPlayerRotation());
  bus_ = bus;

  if (handsBusToHud())
    if (UIManager* hud = UIManager::instance.get()) hud->currentBus = bus->getComponent<mp::Rigidbody>();
  dress(*bus);
}

void ModeManager::dress(SceneObject& bus) {
  const std::string name = CommonInfo::chosenBusName();
  if (CommonInfo::flags) dressChild(bus, "Back Flag", *CommonInfo::flags, keys::optionChoice(name, CommonInfo::FLAG));
  if (CommonInfo::stickers) {
    // Both sides read the same key, so the two stickers match.
    dressChild(bus, "rightSticker", *CommonInfo::stickers, keys::optionChoice(name, CommonInfo::STICKER));
    dressChild(bus, "leftSticker", *CommonInfo::stickers, keys::optionChoice(name, CommonInfo::STICKER));
  }
}

void ModeManager::ModeSelection() {
  if (!timerLevel) return;
  Log::game("Timer");
  const LevelInfo* l = currentLevel();
  // The countdown is reset from the level record here, so StartTimer() must not run before this
  // line.
  timmer = l ? l->time : 0;
  startRoutine(StartTimer());
}

mp::Routine ModeManager::StartTimer() {
  // A time of 3 shows 3, 2 and 1, one second apart, and the loss follows when it reaches 0, which
  // is not shown. A time of 2.5 shows 2.5, 1.5 and 0.5 and also loses after three seconds. A time
  // of 0 skips the loop, so there is no loss.
  while (timmer > 0) {
    Log::game(fmt::format("{}", timmer));
    if (UIManager* hud = UIManager::instance.get()) hud->SetTimer(timmer);
    co_await mp::WaitSeconds(1);
    timmer -= 1;
    if (timmer <= 0) {
      Log::game("GameLoss");
      // The countdown keeps running after a win or a crash; GameOver() ignores it once the level
      // is decided.
      if (UIManager* hud = UIManager::instance.get()) hud->GameOver();
    }
  }
}

// --- the three scenes' managers --------------------------------------------------

void GameManagerOffroad::applyLook() {
  bool night = CommonInfo::isOffRoadNigh;
  setActive(sunLight, !night);
  // The render settings are shared static state, so every one of them is written for day as well
  // as for night.
  mp::RenderSettings::skybox = night ? nightMat.ptr : dayMat.ptr;
  mp::RenderSettings::ambientLight = night ? nightAmbient : dayAmbient;
  mp::RenderSettings::fogColor = night ? nightFog : dayFog;
  setActive(nightMap, night);
  setActive(dayMap, !night);
}

void GameManagerOffroad::registerType() {
  auto b = mp::TypeRegistry::global()
               .add<GameManagerOffroad>("GameManagerOffroad")
               .field("dayMap", &GameManagerOffroad::dayMap)
               .field("nightMap", &GameManagerOffroad::nightMap)
               .field("sunLight", &GameManagerOffroad::sunLight)
               .field("dayMat", &GameManagerOffroad::dayMat)
               .field("nightMat", &GameManagerOffroad::nightMat)
               .field("dayAmbient", &GameManagerOffroad::dayAmbient)
               .field("nightAmbient", &GameManagerOffroad::nightAmbient)
               .field("dayFog", &GameManagerOffroad::dayFog)
               .field("nightFog", &GameManagerOffroad::nightFog);
  // The scene's own fields are added first, then the base class adds the shared ones to the same
  // builder.
  registerShared(b);
}

void ParkingCityDesertManager::registerType() {
  auto b = mp::TypeRegistry::global().add<ParkingCityDesertManager>("ParkingCityDesertManager");
  registerShared(b);
}

void PikcupManager::registerType() {
  auto b = mp::TypeRegistry::global().add<PikcupManager>("PikcupManager");
  registerShared(b);
}

}  // namespace game
