/*
 * Turns physics contacts into level events. Each handler first tests the tag of the object that
 * touched it, then acts on the HUD, the stored coin balance or an object's active state. Wins and
 * losses go through UIManager::instance and are skipped when there is no HUD, while coins are
 * written straight to the preferences, where the HUD picks them up.
 */
#include "game/bus/play/level_triggers.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/saturating.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "game/bus/play/chance.h"
#include "game/bus/play/ui_manager.h"
#include "game/shared/play/common_info.h"

namespace game {

using mp::Log;
using mp::SceneObject;

namespace {
constexpr const char* kPlayerTag = "Player";
constexpr const char* kCharTag = "Char";
/// Coins one rotating coin pays, both ends included.
constexpr int kCoinMin = 20;
constexpr int kCoinMax = 30;

bool tagged(const mp::Collider& c, const char* tag) { return c.object().compareTag(tag); }
}  // namespace

void GameWin::registerType() { mp::TypeRegistry::global().add<GameWin>("GameWin"); }

void GameWin::start() {
  SceneObject* parent = object().parent();
  if (!parent) return;
  if (SceneObject* brand = parent->find("Brand_3B")) brand->setActive(false);
}

void GameWin::onTriggerEnter(mp::Collider& other) {
  if (!tagged(other, kPlayerTag)) return;
  Log::game("Game Win");
  if (UIManager* hud = UIManager::instance.get()) {
    // The particles come before the HUD's own test for a decided level, so they appear on each
    // qualifying entry, even when GameWin() then returns at once.
    hud->SpwnWinParticals(&object());
    hud->GameWin();
  }
}

void gamelose::registerType() { mp::TypeRegistry::global().add<gamelose>("gamelose"); }

void gamelose::onCollisionEnter(const mp::Collision& c) {
  if (!c.collider || !tagged(*c.collider, kPlayerTag)) return;
  Log::game("Fail");
  // Starts the routine directly instead of calling GameOver(), which would record the loss as time
  // running out.
  if (UIManager* hud = UIManager::instance.get()) hud->startRoutine(hud->WaitThenGameOver());
}

void rotaer::registerType() {
  mp::TypeRegistry::global()
      .add<rotaer>("rotaer")
      .field("speed", &rotaer::speed)
      .field("der", &rotaer::der)
      .field("coin", &rotaer::coin);
}

// With der (0, 90, 0) and speed 2 the coin turns 180 degrees a second, so a frame of 0.02 s adds
// 3.6 degrees.
void rotaer::update() { object().rotate(der * speed * mp::Time::deltaTime()); }

void rotaer::onTriggerEnter(mp::Collider& other) {
  if (!tagged(other, kPlayerTag)) return;
  if (UIManager* hud = UIManager::instance.get()) hud->CoinsSound();
  // The saturating sum keeps a nearly full balance from wrapping to a negative number.
  mp::Prefs::setInt(CommonInfo::COINS,
                    mp::saturatingAdd(mp::Prefs::getInt(CommonInfo::COINS, 0), randomInclusive(kCoinMin, kCoinMax)));
  if (SceneObject* c = coin.get()) c->setActive(false);
}

void Pickup::registerType() { mp::TypeRegistry::global().add<Pickup>("Pickup"); }

void Pickup::onTriggerEnter(mp::Collider& other) {
  if (!tagged(other, kCharTag)) return;
  Log::game("CharTrigger");
  other.object().setActive(false);
}

void CahrAnim::registerType() {
  mp::TypeRegistry::global()
      .add<CahrAnim>("CahrAnim")
      .field("anims", &CahrAnim::anims)
      .field("currentBus", &CahrAnim::currentBus)
      .field("godRay", &CahrAnim::godRay);
}

void CahrAnim::onTriggerEnter(mp::Collider& other) {
  if (!tagged(other, kPlayerTag)) return;
  Log::game("animTrigger");
  // GoalArrow takes a visible godRay as a stop still to be served, so hiding it also sends the
  // arrow onwards.
  if (SceneObject* g = godRay.get()) g->setActive(false);
  for (auto& a : anims)
    if (mp::Animator* anim = a.get()) anim->Play("walk");
  // The bus is reached through the HUD's reference, so nothing is stopped here when the mode
  // manager has not handed it over.
  if (UIManager* hud = UIManager::instance.get())
    if (mp::Rigidbody* bus = hud->currentBus.get()) bus->setVelocity(mp::Vec3(0));
}

void animController::registerType() { mp::TypeRegistry::global().add<animController>("animController"); }

void animController::onTriggerEnter(mp::Collider& other) {
  if (tagged(other, kPlayerTag)) object().setActive(false);
}

}  // namespace game
