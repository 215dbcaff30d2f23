// Drives the shipped bus and a kit truck (kits/vehicles/designs.h) through the engine's
// physics, headless, and prints the figures a vehicle engineer compares with
// real ones: acceleration, top speed under a governor, braking with and
// without ABS, turning circle, full lock at 30 km/h (tips), a stop at a target, a
// parked slope and rough ground. Each figure runs in a fresh world.
//
//   build/bench/physics/vehicle_figures

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "kits/vehicles/designs.h"
#include "kits/drive/steering.h"
#include "kits/vehicles/vehicle_builder.h"
#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/terrain_collider.h"

namespace {

using namespace mp;
using Vehicle = vehicles::BuiltVehicle;
using vehicles::VehicleDesign;

constexpr float kKmh = 1 / 3.6f;

/// The drive's full lock (inner wheel) and service brake per wheel, from the shipped designs.
bool isBus(const VehicleDesign& d) { return d.name == "bus"; }
/// The outer front wheel's angle at full lock (the builder steers by it).
float maxSteerOf(const VehicleDesign& d) {
  float inner = isBus(d) ? vehicles::busDesign().drive.maxSteerAngle : vehicles::truckDesign("yellow_tipper").kitDrive.maxSteerAngle;
  return drive::ackermannAngle(inner, d.wheelbase(), d.halfTrack(), -d.halfTrack());
}
float maxBrakeOf(const VehicleDesign& d) {
  return isBus(d) ? vehicles::busDesign().drive.brakeTorque : vehicles::truckDesign("yellow_tipper").kitDrive.footBrakePower;
}
float handbrakeOf(const VehicleDesign& d) {
  return isBus(d) ? vehicles::busDesign().drive.handbrakeTorque : vehicles::truckDesign("yellow_tipper").kitDrive.handbrakePower;
}
constexpr float kDt = 0.02f;

/// Drivetrain of the test driver, as a vehicle package would model it.
struct Drivetrain {
  // Below power / maxForce the force limit rules, above it the power limit. For the bus that is
  // 170000 / 16000 = 10.6 m/s, about 38 km/h.
  float maxForce;     ///< at the wheels, N
  float power;        ///< at the wheels, W
  float governorKmh;  ///< top speed the package allows
};
Drivetrain busDrive() { return {16000, 170000, 80}; }
Drivetrain truckDrive() { return {20000, 200000, 100}; }

/// Per-wheel torque the drivetrain gives at `speed`, capped at `capKmh`.
float driveTorque(const Vehicle& v, const Drivetrain& d, float speed, float capKmh) {
  float force = std::min(d.maxForce, d.power / std::max(speed, 1.0f));
  float cap = capKmh * kKmh;
  force *= std::clamp((cap - speed) / (2 * kKmh), 0.0f, 1.0f);  // ease off over the last 2 km/h
  int driven = 0;
  for (bool b : v.driven) driven += b;
  return force * v.design.tyre.radius / float(std::max(driven, 1));
}

// One engine with its physics, built afresh by each test so nothing carries over. Vehicles built
// in it live in its engine, so the World has to outlast them.
class World {
 public:
  World() {
    engine.addSystem(&physics);
  }
  // The box is 1 m thick and centred at -0.5, which puts its top face at y = 0. It reaches size /
  // 2 from the origin, 3000 m each way by default.
  void flat(float size = 6000) {
    SceneObject* g = engine.createObject("ground");
    g->setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->setSize({size, 1, size});
  }
  void slope(float grade, bool across = false) {
    // Rises along +Z, or falls to the right (+X).
    Quat tilt = glm::angleAxis(-std::atan(grade), across ? kForward : kRight);
    SceneObject* g = engine.createObject("ground");
    // The centre offset is turned together with the box, so the top face still passes through the
    // origin. A grade of 0.10 tilts it by atan(0.10), about 5.7 degrees.
    g->setWorldPose(tilt * Vec3(0, -0.5f, 0), tilt);
    g->addComponent<BoxCollider>()->setSize({400, 1, 400});
    tilt_ = tilt;
  }
  /// Random bumps of +-amplitude on a grid of `cell` metres, along +Z from z = 0.
  void rough(float amplitude, float cell, float length) {
    // 16 points across give 15 cells, so the strip is 15 m wide at a 1 m cell. Points exceed cells
    // by one along the length too: 400 m needs 401.
    int nx = 16, nz = int(length / cell) + 1;
    std::vector<float> h(size_t(nx) * size_t(nz));
    // The fixed seed gives the same bumps on every run, so results stay comparable. The upper 24
    // bits of the generator are used; they fit a float exactly and map to -1 up to just under 1
    // before scaling.
    uint32_t seed = 12345;
    for (size_t i = 0; i < h.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      h[i] = (float(seed >> 8) / float(1 << 24) * 2 - 1) * amplitude;
    }
    SceneObject* g = engine.createObject("ground");
    // Shifts the grid by half its width so that it is centred on x = 0, in line with the run-up.
    g->setPosition({-(float(nx) - 1) * cell * 0.5f, 0, 0});
    auto* t = g->addComponent<TerrainCollider>();
    t->setCellSize(cell);
    t->setHeights(nx, nz, std::move(h));
    flatBefore();
  }
  Quat tilt() const { return tilt_; }
  // Runs n rounds, calling `each` once before each of them. A frame may pass without a physics
  // step, so a round repeats frames until the step counter has moved.
  void steps(int n, const std::function<void()>& each = {}) {
    for (int i = 0; i < n; ++i) {
      if (each) each();
      long target = physics.stepCount() + 1;
      while (physics.stepCount() < target) engine.frame(kDt);
    }
  }

  PhysicsWorld physics;  // outlives the engine's objects
  Engine engine;

 private:
  // Level box from z = -300 to 0 with its top at y = 0, ending where the bumps start, so a vehicle
  // can settle and gather speed first.
  void flatBefore() {
    SceneObject* g = engine.createObject("run-up");
    g->setPosition({0, -0.5f, -150});
    g->addComponent<BoxCollider>()->setSize({40, 1, 300});
  }
  Quat tilt_{1, 0, 0, 0};
};

/// Counts the body's collisions with anything (a scrape).
struct ScrapeCounter : Behaviour {
  // Counts contacts that begin, not how long they last. roughGround sets it back to zero when the
  // vehicle reaches the bumps.
  int count = 0;
  void onCollisionEnter(const Collision&) override { ++count; }
};

struct Row {
  std::string figure, target, measured;
  bool met;
};
std::vector<Row> rows;
void row(std::string figure, std::string target, std::string measured, bool met) {
  rows.push_back({std::move(figure), std::move(target), std::move(measured), met});
}

/// Brings a vehicle to `kmh` on flat ground and holds it there; returns it.
Vehicle atSpeed(World& w, const VehicleDesign& design, const Drivetrain& d, float kmh, Vec3 start = {0, 0, 0}) {
  Vehicle v = vehicles::buildVehicle(w.engine, design, start);
  w.steps(50);
  w.steps(3000 / 2, [&] { v.motor(driveTorque(v, d, v.forwardSpeed(), kmh)); });
  return v;
}

void acceleration(const VehicleDesign& design, const Drivetrain& d) {
  World w;
  w.flat();
  Vehicle v = vehicles::buildVehicle(w.engine, design, {0, 0, -2500});
  w.steps(50);
  int misses = 0;
  float t50 = -1, top = 0;
  for (int i = 0; i < 120 * 50; ++i) {
    w.steps(1, [&] { v.motor(driveTorque(v, d, v.forwardSpeed(), d.governorKmh)); });
    misses += int(v.wheels.size()) - v.grounded();
    if (t50 < 0 && v.forwardSpeed() >= 50 * kKmh) t50 = float(i + 1) * kDt;
    top = std::max(top, v.forwardSpeed());
  }
  std::string n = design.name;
  if (n == "bus") row("bus 0-50 km/h", "10 to 15 s", fmt::format("{:.1f} s", t50), t50 >= 10 && t50 <= 15);
  row(n + " top speed, governor at " + fmt::format("{:.0f}", d.governorKmh) + " km/h",
      fmt::format("near {:.0f} km/h", d.governorKmh), fmt::format("{:.1f} km/h", top / kKmh),
      std::abs(top / kKmh - d.governorKmh) < 2);
  row(n + " wheels off the 6 km ground box in 120 s", "0", fmt::format("{} wheel steps", misses), misses == 0);
  // Without a governor, air drag and rolling resistance against full power.
  World w2;
  w2.flat(10000);
  Vehicle u = vehicles::buildVehicle(w2.engine, design, {0, 0, -4900});
  w2.steps(50);
  float free = 0;
  w2.steps(150 * 50, [&] {
    u.motor(driveTorque(u, d, u.forwardSpeed(), 1000));
    if (u.grounded() == int(u.wheels.size())) free = std::max(free, u.forwardSpeed());
  });
  row(n + " top speed at full power, no governor", "finite (drag area)", fmt::format("{:.0f} km/h", free / kKmh),
      free / kKmh < 200);
}

// Brakes from about 50 km/h to rest and passes if the distance lies within lo to hi and, with ABS
// on, no wheel ever locked. From 13.9 m/s, 15 to 20 m means a mean deceleration of roughly 6.4 to
// 4.8 m/s^2.
void braking(const VehicleDesign& design, const Drivetrain& d, float torque, bool abs, const std::string& label,
             const std::string& target, float lo, float hi) {
  World w;
  w.flat();
  Vehicle v = atSpeed(w, design, d, 50, {0, 0, -2000});
  v.setAbs(abs);
  float z0 = v.body->position().z, v0 = v.forwardSpeed();
  int lockedSteps = 0;
  int n = 0;
  v.motor(0);
  // The limit of 1000 steps ends the loop after 20 s even if the vehicle never comes to rest.
  while (v.speed() > 0.01f && n < 1000) {
    w.steps(1, [&] { v.brake(torque); });
    // Adds one per locked wheel per step, so two wheels locked for ten steps count as 20.
    for (auto* wh : v.wheels) lockedSteps += wh->isLocked();
    ++n;
  }
  float dist = v.body->position().z - z0;
  std::string m = fmt::format("{:.1f} m from {:.1f} km/h, {} wheel steps locked", dist, v0 / kKmh, lockedSteps);
  bool met = dist >= lo && dist <= hi && (abs ? lockedSteps == 0 : true);
  row(label, target, m, met);
}

void turningCircle(const VehicleDesign& design, const Drivetrain& d) {
  World w;
  w.flat();
  Vehicle v = atSpeed(w, design, d, 8, {0, 0, -2000});
  size_t outer = 0;  // front left is outer in a right turn
  std::vector<Vec3> path;
  w.steps(30 * 50, [&] {
    v.steer(maxSteerOf(design));
    v.motor(driveTorque(v, d, v.forwardSpeed(), 8));
    WheelHit hit;
    if (v.wheels[outer]->getGroundHit(hit)) path.push_back(hit.point);
  });
  // The last full circle: widest distance between two points of the path.
  float diameter = 0;
  size_t from = path.size() / 2;
  for (size_t i = from; i < path.size(); i += 3)
    for (size_t j = i + 1; j < path.size(); j += 3) {
      Vec3 dd = path[i] - path[j];
      diameter = std::max(diameter, std::sqrt(dd.x * dd.x + dd.z * dd.z));
    }
  row(std::string(design.name) + " turning circle (outer front tyre)", "- (tests/e2e/vehicle_figures_test.cpp holds the shipped targets)",
      fmt::format("{:.1f} m at {:.0f} deg outer lock", diameter, maxSteerOf(design)),
      true);
}

void fullLock(const VehicleDesign& design, const Drivetrain& d) {
  World w;
  w.flat();
  Vehicle v = atSpeed(w, design, d, 30, {0, 0, -2000});
  float v0 = v.forwardSpeed();
  float maxRoll = 0;
  int liftSteps = 0;
  w.steps(10 * 50, [&] {
    v.steer(maxSteerOf(design));
    v.motor(driveTorque(v, d, v.forwardSpeed(), 30));
    maxRoll = std::max(maxRoll, std::abs(v.rollDegrees()));
    liftSteps += int(v.wheels.size()) - v.grounded();
  });
  float lateral = glm::length(v.body->angularVelocity()) * v.speed() / 9.81f;
  bool rolled = maxRoll > 30 || (v.body->rotation() * kUp).y < 0.5f;
  // Full lock at 30 km/h asks for about 0.9 g: a bus or a laden truck tips, as a real one would.
  row(std::string(design.name) + " at 30 km/h on full lock", "tips over",
      fmt::format("{} : from {:.1f} km/h, max roll {:.1f} deg, {:.2f} g, {} wheel steps lifted, now {:.1f} km/h",
                  rolled ? "ROLLED" : "upright", v0 / kKmh, maxRoll, lateral, liftSteps, v.speed() / kKmh),
      rolled);
}

void stopAtTarget(const VehicleDesign& design, const Drivetrain& d) {
  World w;
  w.flat();
  Vehicle v = atSpeed(w, design, d, 20, {0, 0, -2000});
  float target = v.body->position().z + 30;
  float planned = 1.5f;  // m/s^2 the controller plans to brake with
  int driven = int(v.wheels.size());
  bool braking = false;
  w.steps(30 * 50, [&] {
    float left = target - v.body->position().z;
    float s = v.forwardSpeed();
    if (!braking && left <= s * s / (2 * planned)) braking = true;
    if (!braking) {
      v.motor(driveTorque(v, d, s, 20));
      return;
    }
    v.motor(0);
    // Feed-forward: the deceleration that ends exactly at the target.
    float need = s > 0.05f ? s * s / (2 * std::max(left, 0.01f)) : 10.0f;
    v.brake(design.mass * need * design.tyre.radius / float(driven));
  });
  float error = v.body->position().z - target;
  row(std::string(design.name) + " stop at a target from 20 km/h", "within 0.3 m",
      fmt::format("{:+.3f} m, {:.3f} m/s after", error, v.speed()), std::abs(error) <= 0.3f);
}

void parked(const VehicleDesign& design) {
  struct Case {
    const char* how;
    bool handbrake;
    float brake;
  };
  for (Case c : {Case{"handbrake (rear)", true, 0.0f}, Case{"service brake", false, maxBrakeOf(design) * 0.5f},
                 Case{"across it, no brake", false, 0.0f}}) {
    World w;
    w.slope(0.10f, c.how[0] == 'a');
    Quat tilt = w.tilt();
    Vehicle v = vehicles::buildVehicle(w.engine, design, tilt * Vec3(0, 0.05f, 0), tilt);
    for (size_t i = 0; i < v.wheels.size(); ++i)
      if (v.driven[i]) v.wheels[i]->setHandbrakeTorque(handbrakeOf(design));
    v.handbrake(c.handbrake);
    v.brake(c.brake);
    // Kept awake, as with the engine running: sleep must not hide a creep.
    w.steps(100, [&] { v.body->wakeUp(); });
    Vec3 p = v.body->position();
    w.steps(20 * 50, [&] { v.body->wakeUp(); });
    float moved = glm::length(v.body->position() - p);
    row(std::string(design.name) + " parked on a 10 % slope, " + c.how, "holds",
        fmt::format("moved {:.4f} m in 20 s", moved), moved < 0.01f);
  }
}

void roughGround(const VehicleDesign& design, const Drivetrain& d) {
  World w;
  float amplitude = 0.05f;
  w.rough(amplitude, 1.0f, 400);
  Vehicle v = vehicles::buildVehicle(w.engine, design, {0, 0, -250});
  auto* scrape = v.body->object().addComponent<ScrapeCounter>();
  w.steps(50);
  float staticLoad = design.mass * 9.81f / float(v.wheels.size());
  float maxLoad = 0, overrun = 0;
  int airborne = 0;
  bool onRough = false;
  float top = 0;
  w.steps(60 * 50, [&] {
    v.motor(driveTorque(v, d, v.forwardSpeed(), 40));
    if (v.body->position().z < 5 || v.body->position().z > 380) return;
    if (!onRough) scrape->count = 0;
    onRough = true;
    top = std::max(top, v.forwardSpeed());
    for (auto* wh : v.wheels) {
      WheelHit hit;
      if (!wh->getGroundHit(hit)) {
        ++airborne;
        continue;
      }
      maxLoad = std::max(maxLoad, hit.force);
      // Compression past the full travel: into the bump stop's end.
      overrun = std::max(overrun, wh->compression() - design.travel);
    }
  });
  int wheelSteps = int(v.wheels.size()) * 35 * 50;
  bool met = scrape->count == 0 && airborne * 1000 < wheelSteps;
  row(std::string(design.name) + fmt::format(" rough ground (+-{:.0f} cm, 1 m grid) at 40 km/h", amplitude * 100),
      "no scrape, wheels on the ground",
      fmt::format("{} scrapes, peak load {:.1f}x static, {:.3f} m past full travel, {} of ~{} wheel steps airborne, "
                  "{:.1f} km/h",
                  scrape->count, maxLoad / staticLoad, std::max(overrun, 0.0f), airborne, wheelSteps, top / kKmh),
      met);
}

}  // namespace

int main() {
  mp::registerPhysicsTypes();
  VehicleDesign bus = vehicles::busDesign().vehicle, truck = vehicles::truckDesign("yellow_tipper").vehicle;
  acceleration(bus, busDrive());
  braking(bus, busDrive(), maxBrakeOf(bus), true, "bus stop from 50 km/h, full brake, ABS", "15 to 20 m, not locked",
          15, 20);
  braking(bus, busDrive(), maxBrakeOf(bus) * 4, true, "bus stop from 50 km/h, 4x brake torque, ABS",
          "not locked", 0, 100);
  braking(bus, busDrive(), maxBrakeOf(bus) * 4, false, "bus stop from 50 km/h, 4x brake torque, no ABS",
          "locks (shows ABS matters)", 0, 100);
  turningCircle(bus, busDrive());
  fullLock(bus, busDrive());
  fullLock(truck, truckDrive());
  stopAtTarget(bus, busDrive());
  parked(bus);
  roughGround(bus, busDrive());
  acceleration(truck, truckDrive());
  turningCircle(truck, truckDrive());
  stopAtTarget(truck, truckDrive());
  parked(truck);
  roughGround(truck, truckDrive());

  fmt::print("| figure | target | measured | met |\n|---|---|---|---|\n");
  for (auto& r : rows) fmt::print("| {} | {} | {} | {} |\n", r.figure, r.target, r.measured, r.met ? "yes" : "NO");
  return 0;
}
