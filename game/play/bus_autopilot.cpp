/*
 * Drives the bus along the level's route without a player and moves on when the level ends.
 * awake() fills in a mode if none was chosen, fixedUpdate() builds the route once and then turns
 * the bus's position and speed into steering and pedals at each physics step, and update() watches
 * the HUD for a final outcome. That starts a single routine which presses Restart after a loss or
 * Next after a win. All three hooks do nothing while `enabled` is off.
 */
#include "game/play/bus_autopilot.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "game/play/common_info.h"
#include "game/play/level_route.h"
#include "game/play/ui_manager.h"
#include "kits/buscar/car_controller.h"

namespace game {

void BusAutopilot::registerType() {
  mp::TypeRegistry::global()
      .add<BusAutopilot>("BusAutopilot")
      .field("lastLevel", &BusAutopilot::lastLevel)
      .field("nightCycle", &BusAutopilot::nightCycle)
      .field("stopWait", &BusAutopilot::stopWait)
      .field("cruiseSpeed", &BusAutopilot::cruiseSpeed)
      .field("nextDelay", &BusAutopilot::nextDelay);
}

void BusAutopilot::awake() {
  if (!enabled) return;
  // A scene opened straight from the command line: play it as its timer mode from the first level.
  if (CommonInfo::mode.empty()) {
    CommonInfo::mode = CommonInfo::TIMER_MODE;
    CommonInfo::endIndexOfMode = lastLevel;
    CommonInfo::levelToUnlock = CommonInfo::Leveltoload + 2;
  }
}

// Returns false until both the car and the route have been found, and fixedUpdate() then tries
// again on its next step. Whichever was found first is kept in its handle, so only the missing one
// is searched for.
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
    if (i < route->speeds.size()) w.speed = route->speeds[i];
    // `stopAt` holds indices into `waypoints`: an entry of 3 makes the fourth point a stop of
    // `stopWait`. A point beyond the end of `speeds` keeps the speed a Waypoint starts with.
    for (int s : route->stopAt)
      if (size_t(s) == i) {
        w.stop = true;
        w.wait = stopWait;
      }
    points.push_back(w);
  }
  mp::RouteFollowerSettings s;
  s.wheelbase = 6.4f;
  s.maxSteerAngle = car->maxSteerAngle;
  s.cruiseSpeed = cruiseSpeed;
  s.lookAhead = 7;
  s.brakeDeceleration = 1.8f;
  s.lateralAcceleration = 1.6f;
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
  float share = std::min(1.0f, std::abs(car->forwardSpeed()) / (car->topSpeedKmh / 3.6f));
  // Dividing by 3.6 turns km/h into m/s. With a top speed of 90 km/h (25 m/s), a bus at 12.5 m/s
  // has a share of 0.5; a `highSpeedSteerFactor` of 0.4 then leaves 1 - 0.6 * 0.5 = 0.7 of the
  // full lock. Reversing counts by its absolute speed, and the share stops at 1 above top speed.
  follower_.settings().maxSteerAngle = car->maxSteerAngle * (1.0f - (1.0f - car->highSpeedSteerFactor) * share);
  mp::SceneObject& bus = car->object();
  mp::DriveCommand c = follower_.update(bus.position(), bus.forward(), car->forwardSpeed(), mp::Time::deltaTime());
  car->setInput({c.steer, c.throttle, c.brake, c.handbrake});
}

// Winning and Losing are passed over, so the delay starts only once the outcome is final.
// `outcomeSeen_` is set before the routine starts, which keeps later frames from starting a second
// one.
void BusAutopilot::update() {
  if (!enabled || outcomeSeen_) return;
  UIManager* hud = UIManager::instance.get();
  if (!hud) return;
  auto o = hud->outcome();
  if (o == UIManager::Outcome::Won || o == UIManager::Outcome::Lost) {
    outcomeSeen_ = true;
    startRoutine(AfterOutcome(o == UIManager::Outcome::Won));
  }
}

// The delay counts real seconds, so it still runs out if game time is stopped. The HUD is fetched
// again afterwards because the one seen before the wait may be gone.
mp::Routine BusAutopilot::AfterOutcome(bool won) {
  co_await mp::WaitRealSeconds(nextDelay);
  UIManager* hud = UIManager::instance.get();
  if (!hud) co_return;
  if (!won) {
    hud->RestartButtonClick();
    co_return;
  }
  // A pass through every level of the scene ends where Next wraps.
  if (nightCycle && CommonInfo::Leveltoload >= CommonInfo::endIndexOfMode)
    CommonInfo::isOffRoadNigh = !CommonInfo::isOffRoadNigh;
  // Pressed last, so the night flag already has its new value when Next runs. With
  // `endIndexOfMode` at 9, a win on level 9 flips the flag and a win on level 8 does not.
  hud->NextButtonClick();
}

}  // namespace game
