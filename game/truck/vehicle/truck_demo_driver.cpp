/*
 * Drives the tagged truck along the level's route by feeding a route follower's commands into the
 * input state as axis values and brake-key events. Setup is tried again every frame until both a
 * truck and a route of at least two points are found. Entering the finish or running out of fuel
 * replaces the follower's command and starts one delayed routine. That routine reloads the active
 * scene, first storing new level and truck indices if the level was finished.
 */
#include "game/truck/vehicle/truck_demo_driver.h"

#include <algorithm>

#include "engine/content/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/saturating.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/play/item_manager.h"
#include "game/truck/play/truck_triggers.h"
#include "game/truck/vehicle/vehicle_spawner.h"
#include "kits/drive/drive_input.h"

namespace game {

using namespace mp;

void TruckRoute::registerType() {
  TypeRegistry::global().add<TruckRoute>("TruckRoute").field("waypoints", &TruckRoute::waypoints);
}

// Projects the point onto each segment in the ground plane, clamps it to the segment's ends and
// keeps the closest result; on a tie the earlier segment stays. For a segment from (0,0,0) to
// (10,2,0) and a point at (5,9,3), t is 0.5, so the answer is (5,1,0) at distance 3.
std::optional<TruckRoute::RoadPoint> TruckRoute::nearest(Vec3 at) const {
  std::optional<RoadPoint> best;
  for (size_t i = 1; i < waypoints.size(); ++i) {
    Vec3 a = waypoints[i - 1], b = waypoints[i];
    Vec3 ab(b.x - a.x, 0, b.z - a.z);
    float len2 = glm::dot(ab, ab);
    // Points that coincide on the ground plane give no heading and would divide by zero. If no
    // segment is longer than this, the result is empty.
    if (len2 < 1e-6f) continue;
    float t = std::clamp(glm::dot(Vec3(at.x - a.x, 0, at.z - a.z), ab) / len2, 0.0f, 1.0f);
    Vec3 q = a + ab * t;
    // ab is level, so the line above leaves q at a's height; the climb between the two points is
    // added here.
    q.y = a.y + (b.y - a.y) * t;
    float d = glm::length(Vec3(at.x - q.x, 0, at.z - q.z));
    if (!best || d < best->distance) best = RoadPoint{q, ab / std::sqrt(len2), d};
  }
  return best;
}

void TruckDemoDriver::registerType() {
  TypeRegistry::global()
      .add<TruckDemoDriver>("TruckDemoDriver")
      .field("nextLevelDelay", &TruckDemoDriver::nextLevelDelay)
      .field("cruiseSpeed", &TruckDemoDriver::cruiseSpeed);
}

void TruckDemoDriver::start() {
  if (!Application::demo()) setEnabled(false);
}

bool TruckDemoDriver::setUp() {
  SceneObject* truck = engine().findWithTag("Player");
  TruckRoute* route = engine().findObjectOfType<TruckRoute>();
  if (!truck || !route || route->waypoints.size() < 2) return false;
  RouteFollowerSettings s;
  s.wheelbase = 4.5f;
  s.maxSteerAngle = 30;
  s.cruiseSpeed = cruiseSpeed;
  s.lookAhead = 8;
  s.lateralAcceleration = 2.5f;
  follower_ = RouteFollower(s);
  std::vector<Waypoint> w;
  // The first waypoint is left out, so a route of two points gives the follower a single one.
  for (size_t i = 1; i < route->waypoints.size(); ++i) w.push_back(Waypoint{route->waypoints[i]});
  follower_.setRoute(w, true);
  truck_ = truck;
  return true;
}

void TruckDemoDriver::update() {
  if (!ready_) ready_ = setUp();
  SceneObject* truck = truck_.get();
  InputState* in = Input::state();
  if (!truck || !in) return;
  if (!finish_) finish_ = engine().findObjectOfType<FinishTrigger>();
  if (!manager_) manager_ = engine().findObjectOfType<ItemManager>();
  FinishTrigger* finish = finish_.get();
  ItemManager* manager = manager_.get();
  bool outOfFuel = manager && manager->state == LevelState::OutOfFuel;
  // finished_ lets the routine start only once, although the condition can stay true for many
  // frames. Running out of fuel takes precedence over a finish and repeats the level.
  if (((finish && finish->Entered) || outOfFuel) && !finished_) {
    finished_ = true;
    startRoutine(NextLevel(!outOfFuel));
  }
  Rigidbody* body = truck->getComponent<Rigidbody>();
  Vec3 forward = truck->forward();
  float speed = body ? glm::dot(body->velocity(), forward) : 0.0f;
  DriveCommand cmd = follower_.update(truck->position(), forward, speed, Time::deltaTime());
  if (finished_) cmd = DriveCommand{0, 0, 1, true};
  // The axes a player's arrow keys move, and the brake key.
  float vertical = cmd.throttle > 0 ? cmd.throttle : -cmd.brake;
  in->setExternalAxis(drive::kSteerAxis, std::clamp(cmd.steer, -1.0f, 1.0f));
  in->setExternalAxis(drive::kThrottleAxis, std::clamp(vertical, -1.0f, 1.0f));
  bool brake = cmd.handbrake || cmd.brake > 0.5f;
  // Key events are sent only on a change, so a brake held for many frames is one press and one
  // release.
  if (brake != braking_) {
    in->keyEvent(drive::kBrakeKey, brake);
    braking_ = brake;
  }
}

Routine TruckDemoDriver::NextLevel(bool advance) {
  co_await WaitSeconds(nextLevelDelay);
  Time::setTimeScale(1);
  if (!advance) {
    (void)Scenes::load(Scenes::activeName());
    co_return;
  }
  // Every level root carries its route, active or not: that counts the levels.
  int levels = int(engine().findObjectsOfType<TruckRoute>(true).size());
  auto* spawner = engine().findObjectOfType<VehicleSpawner>();
  int trucks = spawner ? int(spawner->vehicles.size()) : 1;
  // Both indices are stored before the load because VehicleSpawner reads the truck's index in
  // awake.
  Prefs::setInt(keys::kLevelId, mp::nextIndex(Prefs::getInt(keys::kLevelId, 0), levels));
  Prefs::setInt(keys::kTruckId, mp::nextIndex(Prefs::getInt(keys::kTruckId, 0), trucks));
  if (InputState* in = Input::state()) {
    in->setExternalAxis(drive::kSteerAxis, 0);
    in->setExternalAxis(drive::kThrottleAxis, 0);
    if (braking_) in->keyEvent(drive::kBrakeKey, false);
  }
  (void)Scenes::load(Scenes::activeName());
}

}  // namespace game
