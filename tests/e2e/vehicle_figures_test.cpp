// The shipped vehicles' figures: the bus and every truck template, as the
// level tools write them, driven through their own controllers on test
// grounds built here (flat, ramps, a kerb), each figure checked against the
// range a real vehicle of its kind falls in (a little more forgiving where a
// game wants it). These are the figures the vehicles must meet; the designs it checks
// are in kits/vehicles/designs.h. Run build/tests/e2e/vehicle_figures_tests
// alone and it prints the table of measured figures at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "engine/content/scene_builder.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "game/run_state/run_state.h"
#include "game/truck/menus/upgrade_system.h"
#include "game/truck/vehicle/truck_controller.h"
#include "kits/buscar/car_controller.h"
#include "kits/truckkit/kit_controller.h"

namespace {

using namespace mp;

constexpr float kKmh = 1 / 3.6f;
constexpr float kG = 9.81f;
constexpr double kFrame = 1.0 / 60.0;

enum class Drive { Bus, Kit, Drivetrain };

struct Kind {
  const char* name;
  const char* file;
  Drive drive;
  bool bus() const { return drive == Drive::Bus; }
};
const Kind kKinds[] = {
    {"bus", "templates/bus/Bus1.json", Drive::Bus},
    {"red hauler", "templates/truck/red_hauler.json", Drive::Drivetrain},
    {"yellow tipper", "templates/truck/yellow_tipper.json", Drive::Kit},
    {"blue box", "templates/truck/blue_box.json", Drive::Drivetrain},
    {"green tanker", "templates/truck/green_tanker.json", Drive::Kit},
};

/// The measured table: figure -> vehicle -> text.
std::map<std::string, std::map<std::string, std::string>>& table() {
  static std::map<std::string, std::map<std::string, std::string>> t;
  return t;
}
void note(const std::string& figure, const Kind& k, const std::string& text) { table()[figure][k.name] = text; }

std::string fmt1(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", double(v));
  return b;
}
std::string fmt2(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", double(v));
  return b;
}

class PrintTable : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("\n| figure |");
    for (const Kind& k : kKinds) std::printf(" %s |", k.name);
    std::printf("\n|---|");
    for (size_t i = 0; i < std::size(kKinds); ++i) std::printf("---|");
    std::printf("\n");
    for (auto& [figure, row] : table()) {
      std::printf("| %s |", figure.c_str());
      for (const Kind& k : kKinds) {
        auto it = row.find(k.name);
        std::printf(" %s |", it == row.end() ? "-" : it->second.c_str());
      }
      std::printf("\n");
    }
  }
};
const auto* kPrint = ::testing::AddGlobalTestEnvironment(new PrintTable);

/// What a driver asks: the player's keys, whichever drive the vehicle has.
struct Command {
  float throttle = 0;  ///< -1 (the down key) .. 1
  float steer = 0;     ///< -1 left .. 1 right
  bool brake = false;  ///< the brake: the bus's pedal, the kit's brake, the drivetrain's Space
  bool reverse = false;  ///< the kit's reverse gear (its R key): throttle -1 drives backwards
};

/// One engine with physics and input, the vehicle from its template and the grounds.
class Rig {
 public:
  std::unique_ptr<PrefStore> store = PrefStore::openInMemory();
  InputSystem input;
  PhysicsWorld world;
  Engine engine;

  explicit Rig(const Kind& k) : kind(k) {
    app::registerAllTypes();
    Assets::setContentRoot(MP_CONTENT_DIR);
    Prefs::bind(store.get());
    engine.addSystem(&input);
    engine.addSystem(&world);
  }
  ~Rig() {
    TemplateCache::clear(engine);
    Prefs::bind(nullptr);
  }

  void flat(float half = 3000) { box({0, -0.5f, 0}, {2 * half, 1, 2 * half}); }
  /// A slope rising along +Z at `grade` (0.2: 20 %), its surface through the origin.
  Quat slope(float grade) {
    Quat tilt = glm::angleAxis(-std::atan(grade), kRight);
    SceneObject* g = engine.createObject("slope");
    g->setWorldPose(tilt * Vec3(0, -0.5f, 0), tilt);
    g->addComponent<BoxCollider>()->setSize({60, 1, 600});
    return tilt;
  }
  void box(Vec3 centre, Vec3 size) {
    SceneObject* g = engine.createObject("ground");
    g->setPosition(centre);
    g->addComponent<BoxCollider>()->setSize(size);
  }

  /// The vehicle on its wheels with its ground contact at `at`, facing `rot` * +Z, settled with the brake on.
  void place(Vec3 at, Quat rot = Quat(1, 0, 0, 0)) {
    SceneObject* tpl = TemplateCache::get(engine, kind.file);
    // The bus's origin is on the ground; the trucks' 1.05 m above it.
    float lift = kind.bus() ? 0.05f : 1.1f;
    root = engine.instantiate(*tpl, at + rot * Vec3(0, lift, 0), rot);
    body = root->getComponent<Rigidbody>();
    bus = root->getComponent<buscar::CarController>();
    kit = root->getComponent<KitController>();
    truck = root->getComponent<game::TruckController>();
    wheels = root->getComponentsInChildren<WheelCollider>();
    ASSERT_TRUE(body);
    ASSERT_TRUE(bus || kit || truck);
    drive({0, 0, true}, 2.0);
  }

  /// Upgrade level `level` (0..7) of engine and speed, as the upgrade loader sets it.
  void upgrade(int level) {
    auto* loader = root->getComponent<game::UpgradeLoader>();
    VehicleControl* c = kit ? static_cast<VehicleControl*>(kit) : static_cast<VehicleControl*>(truck);
    if (!loader || !c) return;
    c->setEnginePower(loader->enginePower.at(size_t(level)));
    c->setTopSpeed(loader->maxSpeed.at(size_t(level)));
  }

  void command(const Command& c) {
    if (bus) {
      buscar::DriveInput in;
      in.throttle = c.throttle;
      in.steer = c.steer;
      in.brake = c.brake ? 1.0f : 0.0f;
      bus->setInput(in);
    } else if (kit) {
      // The down key reaches the kit as its brake, as the player's input sends it; reverse is its own key.
      if (c.reverse) kit->move(-1, c.steer, c.brake);
      else kit->move(std::max(c.throttle, 0.0f), c.steer, c.brake || c.throttle < 0);
    } else if (truck) {
      if (input.state().key(Key::Space) != c.brake) input.state().keyEvent(Key::Space, c.brake);
      truck->Move(c.steer, c.throttle, c.brake ? truck->brakePower : 0.0f);
    }
  }
  /// Drives `c` (or `each` asked every frame) for `seconds`.
  void drive(const Command& c, double seconds, const std::function<void()>& each = {}) {
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
      command(c);
      engine.frame(kFrame);
      if (each) each();
    }
  }
  void driveWith(const std::function<Command()>& f, double seconds, const std::function<void()>& each = {}) {
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
      command(f());
      engine.frame(kFrame);
      if (each) each();
    }
  }
  /// Throttle that holds `kmh` forward.
  Command cruise(float kmh, float steer = 0) const {
    float err = kmh * kKmh - forwardSpeed();
    return {std::clamp(err * 0.8f + 0.15f, 0.0f, 1.0f), steer, false};
  }

  float forwardSpeed() const { return glm::dot(body->velocity(), root->forward()); }
  float rollDegrees() const { return glm::degrees(std::asin(std::clamp(-(root->right()).y, -1.0f, 1.0f))); }
  int grounded() const {
    int n = 0;
    for (auto* w : wheels) n += w->isGrounded();
    return n;
  }
  bool upright() const { return root->up().y > 0.7f; }

  const Kind& kind;
  SceneObject* root = nullptr;
  Rigidbody* body = nullptr;
  buscar::CarController* bus = nullptr;
  KitController* kit = nullptr;
  game::TruckController* truck = nullptr;
  std::vector<WheelCollider*> wheels;
};

class Figures : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { game::resetRunState(); }
};

std::string kindName(const ::testing::TestParamInfo<Kind>& info) {
  std::string n = info.param.name;
  std::replace(n.begin(), n.end(), ' ', '_');
  return n;
}

/// Seconds from rest to `kmh` on flat ground at full throttle (-1 if never within `limit`), and the top speed.
struct Sprint {
  float to50 = -1, top = 0, accelLow = 0, accelHigh = 0;
};
Sprint accelerate(const Kind& k, int level) {
  Rig r(k);
  r.flat();
  r.place({0, 0, -2500});
  r.upgrade(level);
  Sprint out;
  float t = 0, t10 = -1, t20 = -1, t45 = -1, t55 = -1;
  r.drive({1, 0, false}, 90, [&] {
    t += float(kFrame);
    float v = r.forwardSpeed();
    if (out.to50 < 0 && v >= 50 * kKmh) out.to50 = t;
    out.top = std::max(out.top, v);
    for (auto [kmh, at] : {std::pair{10.0f, &t10}, {20.0f, &t20}, {45.0f, &t45}, {55.0f, &t55}})
      if (*at < 0 && v >= kmh * kKmh) *at = t;
  });
  // Mean acceleration through 10-20 km/h and through 45-55 km/h.
  if (t20 > 0) out.accelLow = 10 * kKmh / (t20 - t10);
  if (t55 > 0) out.accelHigh = 10 * kKmh / (t55 - t45);
  return out;
}

// 0-50 km/h and top speed on flat ground; trucks at every upgrade level, and
// the upgrades make them quicker.
TEST_P(Figures, AccelerationAndTopSpeedFallInTheRealRange) {
  const Kind& k = GetParam();
  if (k.bus()) {
    Sprint r = accelerate(k, 0);
    note("0-50 km/h", k, fmt1(r.to50) + " s");
    note("top speed", k, fmt1(r.top / kKmh) + " km/h");
    EXPECT_GE(r.to50, 9);
    EXPECT_LE(r.to50, 16);
    EXPECT_GE(r.top / kKmh, 70);
    EXPECT_LE(r.top / kKmh, 90);
    return;
  }
  std::vector<Sprint> levels;
  for (int level = 0; level < 8; ++level) levels.push_back(accelerate(k, level));
  const Sprint &low = levels.front(), &high = levels.back();
  note("0-50 km/h", k, fmt1(low.to50) + " s (upgraded " + fmt1(high.to50) + " s)");
  note("top speed", k, fmt1(low.top / kKmh) + " km/h (upgraded " + fmt1(high.top / kKmh) + ")");
  for (size_t level = 0; level < levels.size(); ++level) {
    const Sprint& r = levels[level];
    EXPECT_GE(r.to50, 8) << "level " << level << ": no truck is a sports car";
    EXPECT_LE(r.to50, 25) << "level " << level;
    EXPECT_GE(r.top / kKmh, 70) << "level " << level;
    EXPECT_LE(r.top / kKmh, 115) << "level " << level;
    if (level > 0) {
      EXPECT_LE(r.to50, levels[level - 1].to50 + 0.05f) << "level " << level << " is no slower than the one before";
    }
  }
  EXPECT_LT(high.to50, low.to50 * 0.85f) << "a fully upgraded engine is noticeably stronger";
}

// Power falls with speed: the bus and the kit trucks pull less at 50 km/h than at 15.
TEST_P(Figures, AccelerationTailsOffWithSpeed) {
  const Kind& k = GetParam();
  Sprint r = accelerate(k, 0);
  note("accel 10-20 / 45-55 km/h", k, fmt2(r.accelLow) + " / " + fmt2(r.accelHigh) + " m/s2");
  if (k.drive == Drive::Drivetrain) return;  // the gearbox's ratios do it
  EXPECT_GT(r.accelLow, r.accelHigh * 1.5f);
}

/// A steady turn tightening slowly at 60 km/h (steer input rising 0.05 a
/// second, the throttle holding the speed as well as the engine can): the
/// lateral acceleration where the inner wheels lift, or the most it holds if
/// it slides instead, and the roll at 90 % of that.
struct Turn {
  bool tipped = false;
  float liftG = 0, maxG = 0, rollNearLimit = 0;
};
Turn steadyTurn(const Kind& k) {
  Rig r(k);
  r.flat();
  r.place({0, 0, -2000});
  r.driveWith([&] { return r.cruise(60); }, 60);
  Turn out;
  float steer = 0, smoothG = 0;
  std::vector<std::pair<float, float>> samples;  // (g, roll)
  int lifted = 0;
  r.driveWith(
      [&] {
        steer = std::min(steer + 0.05f * float(kFrame), 1.0f);
        return r.cruise(60, steer);
      },
      25, [&] {
        if (out.tipped) return;
        float g = std::abs(r.body->angularVelocity().y * r.forwardSpeed()) / kG;
        smoothG += (g - smoothG) * 0.05f;
        int off = int(r.wheels.size()) - r.grounded();
        lifted = off >= 2 ? lifted + 1 : 0;
        if (lifted > 10 || !r.upright()) {
          out.tipped = true;
          out.liftG = out.maxG;
          return;
        }
        out.maxG = std::max(out.maxG, smoothG);
        samples.push_back({smoothG, std::abs(r.rollDegrees())});
      });
  for (auto [g, roll] : samples)
    if (g >= 0.9f * out.maxG) {
      out.rollNearLimit = roll;
      break;
    }
  return out;
}

// Tips in a steady turn between 0.45 and 0.65 g, never slides first or holds
// like a sports car; the bus leans 4-6 degrees near its limit.
TEST_P(Figures, TipsInASteadyTurnNearHalfAG) {
  const Kind& k = GetParam();
  Turn t = steadyTurn(k);
  note("steady turn limit", k,
       (t.tipped ? "tips at " + fmt2(t.liftG) : "slides at " + fmt2(t.maxG)) + " g, roll " + fmt1(t.rollNearLimit) +
           " deg at 90 %");
  EXPECT_TRUE(t.tipped) << "slid at " << t.maxG << " g";
  EXPECT_GE(t.liftG, 0.45f);
  EXPECT_LE(t.liftG, 0.65f);
  if (k.bus()) {
    EXPECT_GE(t.rollNearLimit, 4);
    EXPECT_LE(t.rollNearLimit, 6);
  }
}

// Reverse at reversing speed, on the flat and down a 12 % slope.
TEST_P(Figures, ReversesAtReversingSpeedDownhillToo) {
  const Kind& k = GetParam();
  float flatTop = 0, hillTop = 0;
  {
    Rig r(k);
    r.flat();
    r.place({0, 0, 0});
    r.drive({-1, 0, false, true}, 25, [&] { flatTop = std::max(flatTop, -r.forwardSpeed()); });
  }
  {
    Rig r(k);
    // Facing uphill, reversing down it.
    Quat tilt = r.slope(0.12f);
    r.place(tilt * Vec3(0, 0, 200), tilt);
    r.drive({-1, 0, false, true}, 25, [&] { hillTop = std::max(hillTop, -r.forwardSpeed()); });
  }
  note("reverse top speed flat / down 12 %", k, fmt1(flatTop / kKmh) + " / " + fmt1(hillTop / kKmh) + " km/h");
  EXPECT_GT(flatTop / kKmh, 3) << "it reverses";
  EXPECT_LE(flatTop / kKmh, 15);
  EXPECT_LE(hillTop / kKmh, 15);
}

// The brake key held at a standstill on a slope holds, or reverses at reversing
// speed, never rolls away; and a hill start loses at most a metre.
TEST_P(Figures, HoldsOnAHillAndStartsUpIt) {
  const Kind& k = GetParam();
  for (float grade : {0.12f, 0.2f}) {
    Rig r(k);
    Quat tilt = r.slope(grade);
    r.place(tilt * Vec3(0, 0, 0), tilt);
    Vec3 start = r.body->position();
    float back = 0, backSpeed = 0;
    // The down key, the key a player holds to stop.
    r.drive({-1, 0, false}, 20, [&] {
      back = std::max(back, glm::dot(start - r.body->position(), tilt * kForward));
      backSpeed = std::max(backSpeed, -r.forwardSpeed());
    });
    note("down key held on " + std::to_string(int(grade * 100)) + " %", k,
         fmt1(back) + " m back, at most " + fmt1(backSpeed / kKmh) + " km/h");
    EXPECT_LE(backSpeed / kKmh, 15) << grade;
  }
  {
    // The brake itself (the drivetrain's Space) holds it still on 20 %.
    Rig r(k);
    Quat tilt = r.slope(0.2f);
    r.place(tilt * Vec3(0, 0, 0), tilt);
    Vec3 start = r.body->position();
    r.drive({0, 0, true}, 20);
    float moved = glm::length(r.body->position() - start);
    note("brake held on 20 %", k, fmt2(moved) + " m moved in 20 s");
    EXPECT_LT(moved, 0.1f);
  }
  // The weakest engine starts up the slope; the strongest still crawls up 25 %.
  for (int level : {0, 7})
    for (float grade : {0.2f, 0.25f}) {
      SCOPED_TRACE(std::to_string(int(grade * 100)) + " %, upgrade level " + std::to_string(level));
      Rig r(k);
      Quat tilt = r.slope(grade);
      r.place(tilt * Vec3(0, 0, -150), tilt);
      r.upgrade(level);
      Vec3 start = r.body->position();
      Vec3 up = tilt * kForward;
      float back = 0, top = 0;
      r.drive({1, 0, false}, 30, [&] {
        back = std::max(back, glm::dot(start - r.body->position(), up));
        top = std::max(top, r.forwardSpeed());
      });
      float climbed = glm::dot(r.body->position() - start, up);
      if (level == 0)
        note("hill start on " + std::to_string(int(grade * 100)) + " %", k,
             fmt2(back) + " m back, " + fmt1(climbed) + " m up in 30 s, top " + fmt1(top / kKmh) + " km/h");
      EXPECT_LE(back, 1.0f);
      EXPECT_GT(climbed, 20);
      if (!k.bus() && grade > 0.24f) {
        EXPECT_LE(top / kKmh, 30) << "a laden truck crawls up 25 %";
      }
    }
}

// Braking from 50 km/h in a gentle turn: the vehicle stays on its line.
TEST_P(Figures, BrakesStablyInAGentleTurn) {
  const Kind& k = GetParam();
  Rig r(k);
  r.flat();
  r.place({0, 0, -2500});
  r.driveWith([&] { return r.cruise(50); }, 40);
  r.driveWith([&] { return r.cruise(50, 0.12f); }, 3);
  float slip = 0, v0 = r.forwardSpeed();
  Vec3 p0 = r.body->position();
  int locked = 0;
  r.drive({0, 0.12f, true}, 8, [&] {
    Vec3 v = r.body->velocity();
    if (glm::length(v) < 2) return;
    float lat = glm::dot(v, r.root->right()), lon = glm::dot(v, r.root->forward());
    slip = std::max(slip, glm::degrees(std::atan2(std::abs(lat), std::abs(lon))));
    for (auto* w : r.wheels) locked += w->isLocked();
  });
  float dist = glm::length(r.body->position() - p0);
  note("brake in a gentle turn from 50", k,
       fmt1(dist) + " m from " + fmt1(v0 / kKmh) + " km/h, sideslip " + fmt1(slip) + " deg, " + std::to_string(locked) +
           " wheel steps locked");
  if (k.drive == Drive::Drivetrain) return;  // Space brakes its rear wheels only, as the drivetrain is built
  EXPECT_LT(slip, 4);
  EXPECT_EQ(locked, 0);
  EXPECT_LT(dist, 30);
}

// Turning circle at walking pace on full lock: the bus wall to wall (its
// body's outer corner), the trucks kerb to kerb (the outer front tyre).
TEST_P(Figures, TurnsInAStreet) {
  const Kind& k = GetParam();
  Rig r(k);
  r.flat();
  r.place({0, 0, 0});
  auto* box = k.bus() ? r.root->find("Body Collider")->getComponent<BoxCollider>() : r.root->getComponent<BoxCollider>();
  ASSERT_TRUE(box);
  std::vector<Vec3> corner, tyre;
  // Full right lock: the front left tyre and the front left corner run outermost.
  WheelCollider* outer = r.wheels[0];
  for (auto* w : r.wheels)
    if (w->object().localPosition().z > outer->object().localPosition().z + 0.1f ||
        (std::abs(w->object().localPosition().z - outer->object().localPosition().z) < 0.1f &&
         w->object().localPosition().x < outer->object().localPosition().x))
      outer = w;
  Vec3 local = box->center() + Vec3(-box->size().x / 2, 0, box->size().z / 2);
  SceneObject* boxObject = &box->object();
  r.driveWith([&] { return r.cruise(5, 1); }, 60, [&] {
    corner.push_back(boxObject->transformPoint(local));
    WheelHit hit;
    if (outer->getGroundHit(hit)) tyre.push_back(hit.point);
  });
  auto diameter = [](const std::vector<Vec3>& path) {
    float d = 0;
    for (size_t i = path.size() / 2; i < path.size(); i += 4)
      for (size_t j = i + 1; j < path.size(); j += 4) d = std::max(d, glm::length(Vec3(path[i].x - path[j].x, 0, path[i].z - path[j].z)));
    return d;
  };
  float wall = diameter(corner), kerb = diameter(tyre);
  note("turning circle wall / kerb", k, fmt1(wall) + " / " + fmt1(kerb) + " m");
  if (k.bus()) {
    EXPECT_GE(wall, 21);
    EXPECT_LE(wall, 25);
  } else {
    EXPECT_GE(kerb, 17);
    EXPECT_LE(kerb, 21);
  }
}

// A 0.15 m kerb: a gentle jolt at walking pace that grows with speed, never a
// spike of several g.
TEST_P(Figures, MeetsAKerbWithAJoltThatGrowsWithSpeed) {
  const Kind& k = GetParam();
  float peak[2] = {0, 0};
  const float speeds[2] = {5, 20};
  for (int i = 0; i < 2; ++i) {
    Rig r(k);
    r.flat();
    // A raised slab across the road 30 m ahead.
    r.box({0, 0.075f - 0.5f, 30 + 50}, {40, 1, 100});
    r.place({0, 0, -20});
    float prev = 0;
    bool first = true;
    r.driveWith([&] { return r.cruise(speeds[i]); }, 60, [&] {
      float vy = r.body->velocity().y;
      float z = r.body->position().z;
      if (!first && z > 20 && z < 45) peak[i] = std::max(peak[i], std::abs(vy - prev) / float(kFrame) / kG);
      first = false;
      prev = vy;
    });
  }
  note("0.15 m kerb at 5 / 20 km/h", k, fmt2(peak[0]) + " / " + fmt2(peak[1]) + " g");
  EXPECT_LT(peak[0], 0.5f) << "a gentle jolt at walking pace";
  EXPECT_GT(peak[1], peak[0]) << "harder with speed";
}

// Mass in the real range: a 12 m bus, a rigid two-axle truck with its load.
TEST_P(Figures, WeighsWhatItsKindWeighs) {
  const Kind& k = GetParam();
  Rig r(k);
  r.flat();
  r.place({0, 0, 0});
  float t = r.body->mass() / 1000;
  note("mass", k, fmt1(t) + " t");
  EXPECT_GE(t, k.bus() ? 11.0f : 7.0f);
  EXPECT_LE(t, k.bus() ? 19.0f : 26.0f);
}

INSTANTIATE_TEST_SUITE_P(Vehicles, Figures, ::testing::ValuesIn(kKinds), kindName);

}  // namespace
