/*
 * Plays levels without a player. fixedUpdate() retries begin() until the car and route are found,
 * then passes the route follower's commands to the car, with boarding() able to replace them by a
 * full brake. update() waits for a win or loss and starts AfterOutcome(), which adjusts CommonInfo
 * before asking the HUD to move on. routeSet_ and outcomeSeen_ are never cleared, so an instance
 * serves one run of a level and relies on a reload for the next.
 */
#include "game/bus/play/bus_autopilot.h"

#include "engine/anim/animator.h"
#include "engine/content/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "game/bus/play/level_route.h"
#include "game/bus/play/level_triggers.h"
#include "game/bus/play/ui_manager.h"
#include "game/shared/play/common_info.h"
#include "kits/buscar/car_controller.h"
#include "kits/drive/units.h"

namespace game {

void BusAutopilot::registerType() {
  mp::TypeRegistry::global()
      .add<BusAutopilot>("BusAutopilot")
      .field("lastLevel", &BusAutopilot::lastLevel)
      .field("nightCycle", &BusAutopilot::nightCycle)
      .field("stopWait", &BusAutopilot::stopWait)
      .field("cruiseSpeed", &BusAutopilot::cruiseSpeed)
      .field("nextDelay", &BusAutopilot::nextDelay)
      .field("nextScene", &BusAutopilot::nextScene)
      .op("NightPass", &BusAutopilot::NightPass);
}

void BusAutopilot::awake() {
  if (!enabled) return;
  // A scene opened straight from the command line: play it as its timer mode from the first level.
  if (CommonInfo::mode.empty()) {
    CommonInfo::mode = CommonInfo::TIMER_MODE;
    CommonInfo::endIndexOfMode = lastLevel;
    // Same rule as the level menu: the one-based number of the level after this one, so index 0
    // gives 2.
    CommonInfo::levelToUnlock = CommonInfo::Leveltoload + 2;
  }
}

void BusAutopilot::NightPass() {
  // The flag goes first so that it is in place when the level starts again. With no HUD, only the
  // flag changes.
  CommonInfo::isOffRoadNigh = true;
  if (UIManager* hud = UIManager::instance.get()) hud->RestartButtonClick();
}

// Builds the follower's route from the level's data. It returns false while the car or the route
// is missing, keeps whichever it has found, and is called again on the next physics step.
bool BusAutopilot::begin() {
  if (!car_) car_ = engine().findObjectOfType<mp::buscar::CarController>();
  if (!route_) route_ = engine().findObjectOfType<LevelRoute>();
  mp::buscar::CarController* car = car_.get();
  LevelRoute* route = route_.get();
  if (!car || !route) return false;
  std::vector<mp::Waypoint> points;
  for (size_t i = 0; i < route->waypoints.size(); ++i) {
    mp::Waypoint w;
    w.position = route->waypoints[i];
    // speeds may be shorter than waypoints; points past its end keep the waypoint's default speed.
    if (i < route->speeds.size()) w.speed = route->speeds[i];
    // stopAt holds indices into waypoints. A negative entry becomes a huge size_t and matches no
    // point.
    for (int s : route->stopAt)
      if (size_t(s) == i) {
        w.stop = true;
        w.wait = stopWait;
      }
    points.push_back(w);
  }
  mp::RouteFollowerSettings s;
  s.wheelbase = 6.4f;
  // Only a starting value; fixedUpdate() replaces it on every driven step.
  s.maxSteerAngle = car->maxSteerAngle;
  s.cruiseSpeed = cruiseSpeed;
  s.lookAhead = 8;
  s.lookAheadPerSpeed = 0.9f;
  s.brakeDeceleration = 1.8f;
  s.lateralAcceleration = 1.0f;
  follower_ = mp::RouteFollower(s);
  follower_.setRoute(std::move(points), true);
  mp::Log::infof("demo: level {} of \"{}\"", CommonInfo::Leveltoload, engine().activeSceneName());
  return true;
}

void BusAutopilot::fixedUpdate() {
  if (!enabled) return;
  if (!routeSet_) routeSet_ = begin();
  mp::buscar::CarController* car = car_.get();
  if (!routeSet_ || !car) return;
  // The lock the bus has at this speed, so pure pursuit asks for the angle it will get.
  float share = std::min(1.0f, std::abs(car->forwardSpeed()) / (car->topSpeedKmh / mp::drive::kKmhPerMs));
  // The lock shrinks linearly from full at standstill to highSpeedSteerFactor of it at top speed.
  // With a lock of 40, a factor of 0.5 and half the top speed, it is 40 x (1 - 0.5 x 0.5) = 30.
  // Above top speed the share stays at 1.
  follower_.settings().maxSteerAngle = car->maxSteerAngle * (1.0f - (1.0f - car->highSpeedSteerFactor) * share);
  mp::SceneObject& bus = car->object();
  mp::DriveCommand c = follower_.update(bus.position(), bus.forward(), car->forwardSpeed(), mp::Time::deltaTime());
  // The follower has already been updated, so only its command is replaced: no steering, no
  // throttle, full brake, handbrake off.
  if (boarding(bus)) c = {0, 0, 1, false};
  car->setInput({c.steer, c.throttle, c.brake, c.handbrake});
}

bool BusAutopilot::boarding(mp::SceneObject& bus) {
  LevelRoute* route = route_.get();
  if (!route) return false;
  for (auto& ref : route->stops) {
    CahrAnim* stop = ref.get();
    // A stop the bus has reached (its marker is down) with passengers still on their way.
    if (!stop || !stop->godRay || stop->godRay->activeSelf()) continue;
    if (glm::length(stop->object().position() - bus.position()) > kBoardingReach) continue;
    bool waiting = false;
    // A passenger counts as waiting while its object is active in the scene; an inactive one no
    // longer holds the bus.
    for (auto& a : stop->anims)
      if (mp::Animator* anim = a.get(); anim && anim->object().activeInHierarchy()) waiting = true;
    if (!waiting) continue;
    // The counter keeps growing after the limit while the bus is still near the stop, so once it
    // gives up at 15 s it does not brake again a step later. It returns to 0 only when no reached
    // stop nearby has passengers waiting.
    heldFor_ += mp::Time::deltaTime();
    return heldFor_ < kLongestBoarding;
  }
  heldFor_ = 0;
  return false;
}

void BusAutopilot::update() {
  if (!enabled || outcomeSeen_) return;
  UIManager* hud = UIManager::instance.get();
  if (!hud) return;
  auto o = hud->outcome();
  if (o == UIManager::Outcome::Won || o == UIManager::Outcome::Lost) {
    // Set before the routine starts, because the HUD goes on reporting the outcome and each later
    // frame would start another one.
    outcomeSeen_ = true;
    startRoutine(AfterOutcome(o == UIManager::Outcome::Won));
  }
}

mp::Routine BusAutopilot::AfterOutcome(bool won) {
  // Real time lets the delay run out even if the game is paused behind the panel. The HUD is
  // looked up afterwards because it may be gone by then.
  co_await mp::WaitRealSeconds(nextDelay);
  UIManager* hud = UIManager::instance.get();
  if (!hud) co_return;
  if (!won) {
    hud->RestartButtonClick();
    co_return;
  }
  // A pass through every level of the scene ends where Next wraps.
  bool passDone = CommonInfo::Leveltoload >= CommonInfo::endIndexOfMode;
  if (passDone && quitAfterLast) {
    mp::Application::quit();
    co_return;
  }
  // The order of these branches sets the sequence at the end of a pass: a day pass with nightCycle
  // leads to a night pass, and only after that does nextScene get its turn. Without a usable
  // nextScene the flag is cleared and the cycle returns to day.
  if (passDone && nightCycle && !CommonInfo::isOffRoadNigh) {
    CommonInfo::isOffRoadNigh = true;
  } else if (passDone && !nextScene.empty() && mp::SceneManager::sceneExists(nextScene)) {
    // On to the next scene, which starts its own pass from level 0.
    CommonInfo::mode.clear();
    // Must be reset before the load: with mode emptied, awake() in a scene with this driver takes
    // the level number from here and the end index from its own lastLevel.
    CommonInfo::Leveltoload = 0;
    CommonInfo::isOffRoadNigh = false;
    hud->LoadScene(nextScene);
    co_return;
  } else if (passDone) {
    CommonInfo::isOffRoadNigh = false;
  }
  hud->NextButtonClick();
}

}  // namespace game
