// The truck level through the real executable and content: the demo driver
// finishes every level, best times land under each level's keys, and the
// screenshots by day and at night show what a player expects; fingers on the
// touch controls (pointer events, as a touch arrives) drive the truck in a run
// played in this process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include <stb/stb_image.h>

#include "../support/process_run.h"
#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game/truck/play/item_manager.h"
#include "game/truck/play/truck_triggers.h"
#include "kits/truckkit/steering_wheel.h"
#include "kits/truckkit/vehicle_control.h"
#include "truck_run.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("mp_truck_e2e_" + std::to_string(getpid()) + "_" + name);
}

/// A preference file seeded with integer keys.
fs::path prefsWith(const std::string& name, std::initializer_list<std::pair<const char*, int>> ints) {
  fs::path p = scratch(name);
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
  auto store = mp::PrefStore::openFile(p);
  for (auto& [k, v] : ints) store->setInt(k, v);
  (void)store->flush();
  // The local store is released on return, so the caller can hand the path to another process
  // straight away.
  return p;
}

void removePrefs(const fs::path& p) {
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(p.string() + s);
}

// Waits for the run and returns its exit code and output. The preference path comes first, so
// `args` holds just what differs between runs.
mp::test::ProcessRun motorpool(const fs::path& prefs, const std::string& args) {
  return mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --prefs " + prefs.string() + " " + args);
}

TEST(TruckLevel, TheDemoDriverFinishesEveryLevelAndStoresItsBestTime) {
  fs::path prefs = prefsWith("demo.db", {{"Coins", 500}});
  // One run covers all five levels in turn. With each finish required to take under 60 s, 200 s of
  // game time holds them at the pace the demo driver keeps.
  auto r = motorpool(prefs, "--headless --demo --scene MainLevel --seconds 200");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "") << "the level writes no log lines of its own";
  auto store = mp::PrefStore::openFile(prefs);
  // Each level stores its results under its index as a suffix, from "First0" to "First4".
  for (int n = 0; n < 5; ++n) {
    std::string level = std::to_string(n);
    EXPECT_EQ(store->getInt("First" + level), 3) << "level " << n << " was finished";
    // The best time is stored in two parts. 0 minutes and 35 seconds gives 35 and passes; 1 minute
    // and 5 seconds gives 65 and fails the upper limit.
    float seconds = store->getFloat("Minutes" + level) * 60 + store->getFloat("Seconds" + level);
    EXPECT_GT(seconds, 10) << "level " << n << ": a drive, not a teleport";
    EXPECT_LT(seconds, 60) << "level " << n << ": finished inside the fuel of a run";
  }
  // Five awards of 4300 on top of the seeded 500 make 22000. It is a lower bound, so coins gained
  // in other ways do not break the test.
  EXPECT_GE(store->getInt("Coins"), 500 + 5 * 4300) << "every finish paid its award";
  // Closes the database before its files are deleted.
  store.reset();
  removePrefs(prefs);
}

// A decoded picture with three bytes per pixel, rows from the top down and no padding, so pixel
// (x, y) starts at (y * w + x) * 3. Callers check the width before reading pixels, because a
// picture that could not be opened has w at 0 and no data.
struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  /// Mean brightness (0..255) of a box, x and y from the top left.
  double mean(int x0, int y0, int x1, int y1) const {
    // The right and bottom edges are excluded: the box 560, 20, 720, 70 averages 160 x 50 = 8000
    // pixels. It must lie inside the picture, as the index is not checked, and an empty box gives
    // 0.
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) {
        const unsigned char* p = &rgb[size_t((y * w + x) * 3)];
        sum += (p[0] + p[1] + p[2]) / 3.0;
      }
    return n ? sum / n : 0;
  }
  // The bytes are in the order red, green, blue, hence the offset of 2. In a 1280 wide picture,
  // (640, 150) is pixel 192640 and its blue byte is number 577922.
  int blue(int x, int y) const { return rgb[size_t((y * w + x) * 3 + 2)]; }
  int red(int x, int y) const { return rgb[size_t((y * w + x) * 3)]; }
};

Shot load(const fs::path& p) {
  Shot s;
  int n = 0;
  // The final 3 asks for three channels whatever the file holds, which the index arithmetic in
  // Shot depends on. `n` just receives the file's own channel count.
  unsigned char* data = stbi_load(p.c_str(), &s.w, &s.h, &n, 3);
  if (data) {
    // Copies the pixels so that the decoder's buffer can be freed here.
    s.rgb.assign(data, data + size_t(s.w * s.h * 3));
    stbi_image_free(data);
  }
  return s;
}

TEST(TruckLevel, ByDayTheSkyIsBlueAndAtNightTheHeadlightsLightTheRoadAhead) {
  fs::path dayPrefs = prefsWith("day.db", {{"Loaded", 3}});
  fs::path day = scratch("day.png");
  ASSERT_EQ(motorpool(dayPrefs, "--headless --scene MainLevel --seconds 2 --screenshot 1.5:" + day.string()).code, 0);
  Shot d = load(day);
  ASSERT_EQ(d.w, 1280);
  EXPECT_GT(d.blue(640, 150), d.red(640, 150)) << "a day sky";
  EXPECT_GT(d.mean(560, 20, 720, 70), 30) << "the clock box is there";

  fs::path nightPrefs = prefsWith("night.db", {{"Loaded", 3}, {"NightMode", 3}});
  fs::path night = scratch("night.png");
  ASSERT_EQ(motorpool(nightPrefs, "--headless --scene MainLevelNight --seconds 2 --screenshot 1.5:" + night.string()).code, 0);
  Shot n = load(night);
  ASSERT_EQ(n.w, 1280);
  EXPECT_LT(n.mean(0, 120, 1280, 200), 40) << "a night sky";
  double lit = n.mean(720, 390, 800, 425), dark = n.mean(20, 640, 160, 700);  // beside the cab; the grass behind
  EXPECT_GT(lit, dark + 20) << "the road ahead of the truck is lit";

  // Opened directly, with no "NightMode" chosen: the night sky alone lights them.
  fs::path unlitPrefs = prefsWith("unlit.db", {{"Loaded", 3}, {"NightMode", 0}});
  fs::path unlit = scratch("unlit.png");
  ASSERT_EQ(motorpool(unlitPrefs, "--headless --scene MainLevelNight --seconds 2 --screenshot 1.5:" + unlit.string()).code, 0);
  Shot u = load(unlit);
  EXPECT_GT(u.mean(720, 390, 800, 425), u.mean(20, 640, 160, 700) + 20) << "a night level lights its road whichever way it was opened";
  for (auto& p : {day, night, unlit}) fs::remove(p);
  for (auto& p : {dayPrefs, nightPrefs, unlitPrefs}) removePrefs(p);
}

// C once: the view from the driver's seat, through a clear windscreen: sky
// above the road in the middle of the picture, on every truck.
TEST(TruckLevel, TheFirstFrameShowsNoControlsThatVanishOnTheNext) {
  fs::path prefs = prefsWith("first.db", {{"Loaded", 3}});
  fs::path first = scratch("first.png"), later = scratch("later.png");
  ASSERT_EQ(motorpool(prefs, "--headless --scene MainLevel --seconds 0.6 --screenshot 0:" + first.string() +
                                 " --screenshot 0.5:" + later.string()).code, 0);
  Shot a = load(first), b = load(later);
  // Where the touch layout's pedals sit, bottom right: the keyboard layout shows the grass there from the start.
  EXPECT_NEAR(a.mean(1120, 510, 1250, 680), b.mean(1120, 510, 1250, 680), 12);
  for (auto& p : {first, later}) fs::remove(p);
  removePrefs(prefs);
}

TEST(TruckLevel, TheCabViewLooksThroughAClearWindscreenOnEveryTruck) {
  fs::path replay = scratch("cab.txt");
  std::ofstream(replay) << "1.0 key C down\n1.1 key C up\n";
  for (int truck = 0; truck < 4; ++truck) {
    SCOPED_TRACE("truck " + std::to_string(truck));
    fs::path prefs = prefsWith("cab" + std::to_string(truck) + ".db", {{"Loaded", 3}, {"TruckID", truck}});
    fs::path png = scratch("cab" + std::to_string(truck) + ".png");
    auto r = motorpool(prefs, "--headless --scene MainLevel --seconds 3 --replay " + replay.string() + " --screenshot 2.5:" +
                                  png.string());
    ASSERT_EQ(r.code, 0) << r.err;
    Shot s = load(png);
    ASSERT_EQ(s.w, 1280);
    EXPECT_GT(s.blue(640, 200), s.red(640, 200) + 40) << "sky straight ahead, not the cab's roof or a dark block";
    EXPECT_GT(s.mean(560, 170, 720, 250), 140) << "a bright sky through the windscreen";
    EXPECT_GT(s.mean(600, 330, 700, 450), s.mean(560, 640, 720, 710) + 15) << "the road ahead is lit daylight, the dashboard below it dark";
    fs::remove(png);
    removePrefs(prefs);
  }
  fs::remove(replay);
}

TEST(TruckLevel, TheControlSetChosenInTheMenuIsTheOneTheLevelShows) {
  // Level 1, the kit truck that InputSystem drives; the screenshots with nothing chosen and by each scheme.
  auto shoot = [](const std::string& name, int scheme) {
    fs::path prefs = scheme < 0 ? prefsWith(name + ".db", {{"Loaded", 3}, {"LevelID", 1}, {"TruckID", 1}})
                                : prefsWith(name + ".db", {{"Loaded", 3}, {"LevelID", 1}, {"TruckID", 1}, {"Controll", scheme}});
    fs::path png = scratch(name + ".png");
    auto r = motorpool(prefs, "--headless --scene MainLevel --seconds 2 --screenshot 1.5:" + png.string());
    EXPECT_EQ(r.code, 0) << r.err;
    Shot s = load(png);
    fs::remove(png);
    removePrefs(prefs);
    return s;
  };
  Shot keyboard = shoot("keys", -1), arrows = shoot("arrows", 0), wheel = shoot("wheel", 1), tilt = shoot("tilt", 2);
  for (const Shot* s : {&keyboard, &arrows, &wheel, &tilt}) ASSERT_EQ(s->w, 1280);
  auto rightArrow = [](const Shot& s) { return s.mean(190, 560, 300, 670); };
  auto wheelTop = [](const Shot& s) { return s.mean(70, 465, 140, 540); };
  auto go = [](const Shot& s) { return s.mean(1130, 520, 1240, 670); };
  EXPECT_GT(rightArrow(arrows), rightArrow(tilt) + 20) << "scheme 0 shows the arrow buttons";
  EXPECT_LT(wheelTop(wheel), wheelTop(arrows) - 20) << "scheme 1 shows the steering wheel";
  EXPECT_LT(wheelTop(wheel), wheelTop(tilt) - 20);
  EXPECT_NEAR(rightArrow(tilt), rightArrow(keyboard), 3) << "scheme 2 steers by tilt: no arrows";
  EXPECT_NEAR(wheelTop(tilt), wheelTop(keyboard), 3) << "and no wheel";
  for (const Shot* s : {&arrows, &wheel, &tilt}) EXPECT_GT(go(*s), go(keyboard) + 20) << "the pedals show with every scheme";
}

/// The shipped level with truck `truck` and the control set `scheme` chosen; no reload, no demo driver.
class TouchRun : public mp::test::TruckRun {
 public:
  explicit TouchRun(int scheme, int truck = 1, int level = 1)
      : TruckRun("MainLevel", {{"Loaded", 3}, {"LevelID", level}, {"TruckID", truck}, {"Controll", scheme}}) {}
};

// Every panel's MENU leads back to the truck menu, where the routes and the
// trucks are, not to the game chooser and the splash.
TEST(TruckLevel, MenuOnThePauseFinishAndFuelOutPanelsGoesBackToTheTruckMenu) {
  for (const char* panel : {"Pause Panel", "Finish Panel", "Fuel Out Panel"}) {
    SCOPED_TRACE(panel);
    mp::test::TruckRun run("MainLevel", {{"Loaded", 3}, {"LevelID", 0}, {"TruckID", 0}});
    ASSERT_TRUE(run.loaded());
    run.seconds(0.5);
    // The panel as its own event shows it: the pause button, the finish line, the last drop of fuel.
    mp::SceneObject* shown = nullptr;
    if (std::string(panel) == "Pause Panel") {
      run.tap("Canvas/Pause Button");
    } else if (std::string(panel) == "Finish Panel") {
      shown = run.engine().findObjectOfType<game::FinishTrigger>()->FinishMenu.get();
    } else {
      shown = run.engine().findObjectOfType<game::ItemManager>()->finishMenu.get();
    }
    if (shown) shown->setActive(true);
    run.tap(std::string("Canvas/") + panel + "/Card/Exit");
    EXPECT_TRUE(run.until("Truck Menu", 2));
    EXPECT_NE(run.engine().find("Canvas/Level Select"), nullptr) << "the route list is open";
  }
}

// Driven past the end of the road the truck used to fall into the void below
// the level; now it comes back onto the road it left.
TEST(TruckLevel, ATruckDrivenOffTheGroundComesBackOntoTheRoad) {
  mp::test::TruckRun run("MainLevel", {{"Loaded", 3}, {"LevelID", 0}, {"TruckID", 0}, {"Controll", 0}});
  ASSERT_TRUE(run.loaded());
  run.seconds(1);
  mp::SceneObject* truck = run.engine().findWithTag("Player");
  ASSERT_NE(truck, nullptr);
  const mp::Vec3 start = truck->position();
  run.down(1, run.centre("Canvas/Touch Controls/Throttle"));
  run.seconds(3);
  const mp::Vec3 onRoad = truck->position();
  truck->setPosition(onRoad + mp::Vec3(0, 2, 400));  // far beyond the ground's edge
  run.seconds(3);
  run.up(1, run.centre("Canvas/Touch Controls/Throttle"));
  const mp::Vec3 back = truck->position();
  EXPECT_GT(back.y, -1) << "not falling";
  EXPECT_LT(std::abs(back.x - start.x), 5) << "on the first straight of the road";
  EXPECT_GT(back.z, start.z) << "ahead of the start";
  EXPECT_LT(back.z, onRoad.z + 60) << "near where it was";
}

// The last drop of fuel with the pedal still held: the truck stops on the
// road, and the coins on the panel are the coins in the store, on both drives.
TEST(TruckLevel, OutOfFuelWithThePedalHeldTheTruckStopsAndThePanelShowsTheStoredCoins) {
  for (int truck : {0, 1}) {  // the drivetrain's red truck, the kit's tipper
    SCOPED_TRACE("truck " + std::to_string(truck));
    mp::test::TruckRun run("MainLevel", {{"Loaded", 3}, {"LevelID", 0}, {"TruckID", truck}, {"Controll", 0}, {"Coins", 700}});
    ASSERT_TRUE(run.loaded());
    run.seconds(1);
    run.down(1, run.centre("Canvas/Touch Controls/Throttle"));
    run.seconds(2);
    auto* items = run.engine().findObjectOfType<game::ItemManager>();
    ASSERT_NE(items, nullptr);
    items->TotalFuel = 1;  // two ticks from empty
    run.seconds(2);
    ASSERT_EQ(items->state, game::LevelState::OutOfFuel);
    run.seconds(6);  // slow motion: some 2.6 s of game time
    mp::SceneObject* t = run.engine().findWithTag("Player");
    const mp::Vec3 at = t->position();
    run.seconds(2);
    EXPECT_LT(glm::length(t->position() - at), 0.2f) << "stopped, the pedal still held";
    run.up(1, run.centre("Canvas/Touch Controls/Throttle"));
    EXPECT_EQ(items->FinishMenuText.get()->text, std::to_string(mp::Prefs::getInt("Coins")));
  }
}

/// Where the truck is and which way it faces (degrees, clockwise from above: right turns add).
struct TruckPose {
  mp::Vec3 at{0}, forward{0, 0, 1};
  float heading = 0;
};
TruckPose poseOf(mp::Engine& e) {
  mp::SceneObject* t = e.findWithTag("Player");
  EXPECT_NE(t, nullptr) << "a truck is spawned";
  if (!t) return {};
  // Swapping the usual arguments measures from +z towards +x: forward (0, 0, 1) gives 0 degrees
  // and (1, 0, 0) gives 90.
  mp::Vec3 f = t->forward();
  return {t->position(), f, glm::degrees(std::atan2(f.x, f.z))};
}
float turned(const TruckPose& from, const TruckPose& to) {
  // The difference is folded into -180 to 180, so passing the seam does not look like a spin: from
  // 170 to -170 is -340, which becomes 20 to the right. The two poses must be less than half a
  // turn apart for the sign to hold.
  float d = to.heading - from.heading;
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
}
// Projects the movement onto the way the truck faced at `from`. Sideways drift adds nothing, and
// rolling backwards gives a negative distance.
float ahead(const TruckPose& from, const TruckPose& to) { return glm::dot(to.at - from.at, from.forward); }

// Every truck of the showroom, the two drivetrain trucks and the two kit trucks,
// on the same road: only fingers on the on-screen controls.
TEST(TruckLevel, FingersOnTheArrowsAndPedalsDriveEveryTruck) {
  for (int truck = 0; truck < 4; ++truck) {
    SCOPED_TRACE("truck " + std::to_string(truck));
    TouchRun run(0, truck);
    ASSERT_TRUE(run.loaded());
    run.seconds(1);  // spawned, settled on its wheels
    const std::string pad = "Canvas/Touch Controls/";
    mp::Vec2 throttle = run.centre(pad + "Throttle"), left = run.centre(pad + "Arrow Keys/Left"),
             right = run.centre(pad + "Arrow Keys/Right");
    TruckPose start = poseOf(run.engine());
    run.seconds(1);
    EXPECT_LT(glm::length(poseOf(run.engine()).at - start.at), 0.3f) << "untouched, the truck stands";

    run.down(1, throttle);
    run.seconds(3);
    TruckPose rolling = poseOf(run.engine());
    EXPECT_GT(ahead(start, rolling), 6) << "the held throttle drives it forward";
    EXPECT_LT(std::abs(turned(start, rolling)), 2) << "and straight";

    run.down(2, right);  // a second finger, the throttle still held
    run.seconds(1.5);
    TruckPose afterRight = poseOf(run.engine());
    EXPECT_GT(turned(rolling, afterRight), 15) << "the right arrow turns it right";
    run.up(2, right);
    run.down(3, left);
    run.seconds(2);
    TruckPose afterLeft = poseOf(run.engine());
    EXPECT_LT(turned(afterRight, afterLeft), -15) << "the left arrow turns it left";
    EXPECT_GT(ahead(rolling, afterLeft), 10) << "driving on all the while";
    run.up(3, left);

    run.up(1, throttle);
    run.down(4, run.centre(pad + "Brake"));
    run.seconds(4);
    TruckPose braked = poseOf(run.engine());
    run.seconds(1);
    EXPECT_LT(glm::length(poseOf(run.engine()).at - braked.at), 0.3f) << "off the throttle and on the brake, it stops";
  }
}

// Tilt: leaning the phone right steers right, on both drives.
TEST(TruckLevel, TiltingTheDeviceSteersEitherDrive) {
  for (int truck : {1, 0}) {
    SCOPED_TRACE("truck " + std::to_string(truck));
    TouchRun run(2, truck);
    ASSERT_TRUE(run.loaded());
    run.seconds(1);
    run.down(1, run.centre("Canvas/Touch Controls/Throttle"));
    run.seconds(2);
    TruckPose straight = poseOf(run.engine());
    run.tilt({0.3f, 0, -0.95f});
    run.seconds(1.5);
    TruckPose leaned = poseOf(run.engine());
    EXPECT_GT(turned(straight, leaned), 10) << "leaned right, it turns right";
    run.tilt({0, 0, -1});
    run.up(1, run.centre("Canvas/Touch Controls/Throttle"));
  }
}

TEST(TruckLevel, DraggingTheOnScreenWheelSteersAndItSpringsBack) {
  for (int truck : {1, 0}) {  // the kit's tipper, the drivetrain's red truck
    SCOPED_TRACE("truck " + std::to_string(truck));
    TouchRun run(1, truck);
    ASSERT_TRUE(run.loaded());
    run.seconds(1);
    const std::string pad = "Canvas/Touch Controls/";
    auto* wheel = run.engine().find(pad + "Steering Wheel Panel/Steering Wheel")->getComponent<mp::SteeringWheel>();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(run.engine().find(pad + "Arrow Keys"), nullptr) << "scheme 1 hides the arrows";
    mp::Vec2 hub = run.centre(pad + "Steering Wheel Panel/Steering Wheel");
    run.down(1, run.centre(pad + "Throttle"));
    run.seconds(2);
    TruckPose straight = poseOf(run.engine());

    // A finger on the rim's top, dragged a quarter turn clockwise and held there.
    run.down(2, hub + mp::Vec2(0, 60));
    run.seconds(1.0 / 60);
    run.move(2, hub + mp::Vec2(42, 42));
    run.seconds(1.0 / 60);
    run.move(2, hub + mp::Vec2(60, 0));
    run.seconds(1.0 / 60);
    EXPECT_NEAR(wheel->angle(), 90, 1) << "the wheel follows the finger";
    run.seconds(1.5);
    TruckPose turnedRight = poseOf(run.engine());
    EXPECT_GT(turned(straight, turnedRight), 10) << "the wheel turned right steers right";
    EXPECT_GT(ahead(straight, turnedRight), 5);

    run.up(2, hub + mp::Vec2(60, 0));
    run.seconds(0.5);
    EXPECT_EQ(wheel->angle(), 0) << "let go, it springs back";
    run.up(1, run.centre(pad + "Throttle"));
  }
}

}  // namespace

namespace {

/// One run through a level's swamp from a standing start `before` metres ahead
/// of its middle, throttle held: the truck's speed and engine power on the way.
struct SwampPass {
  float enteredAt = -1, leftAt = -1;  ///< km/h at the swamp's near and far edge
  float after = 0;                     ///< km/h 3 s after leaving
  float powerBefore = 0, powerInside = 0, powerAfter = 0, brakeAfter = -1;
};

SwampPass driveThroughTheSwamp(int level, int truck, float before = 45) {
  SwampPass pass;
  mp::test::TruckRun run("MainLevel", {{"Loaded", 3}, {"LevelID", level}, {"TruckID", truck}, {"Controll", 0}});
  EXPECT_TRUE(run.loaded());
  run.seconds(1);
  auto* swamp = run.engine().findObjectOfType<game::SwampTrigger>();
  mp::SceneObject* t = run.engine().findWithTag("Player");
  EXPECT_TRUE(swamp && t);
  if (!swamp || !t) return pass;
  mp::VehicleControl* drive = nullptr;
  for (auto& c : t->components())
    if ((drive = dynamic_cast<mp::VehicleControl*>(c.get()))) break;
  auto* body = t->getComponent<mp::Rigidbody>();
  EXPECT_TRUE(drive && body);
  if (!drive || !body) return pass;
  const mp::Vec3 centre = swamp->object().position(), ahead = swamp->object().forward();
  const float half = swamp->object().getComponent<mp::BoxCollider>()->size().z / 2;
  t->setRotation(swamp->object().rotation());
  t->setPosition(mp::Vec3(centre.x, 1.3f, centre.z) - ahead * before);
  body->setVelocity(mp::Vec3(0));
  run.seconds(0.5);
  pass.powerBefore = drive->enginePower();
  run.down(1, run.centre("Canvas/Touch Controls/Throttle"));
  float sinceLeft = -1;
  for (int step = 0; step < 20 * 20 && sinceLeft < 3; ++step) {
    run.seconds(0.05);
    const float along = glm::dot(t->position() - centre, ahead), kmh = glm::length(body->velocity()) * 3.6f;
    if (along > -half && along < half) {
      if (pass.enteredAt < 0) pass.enteredAt = kmh;
      pass.powerInside = drive->enginePower();
    } else if (along >= half) {
      if (pass.leftAt < 0) pass.leftAt = kmh, sinceLeft = 0;
      sinceLeft += 0.05f;
      pass.after = kmh;
    }
  }
  run.up(1, run.centre("Canvas/Touch Controls/Throttle"));
  pass.powerAfter = drive->enginePower();
  pass.brakeAfter = drive->brakingPower();
  return pass;
}

}  // namespace

// The swamp on the road of two levels, one for each kind of drive: the truck
// comes in at speed, bogs down with a third of its power and the swamp's brake,
// and picks up again once out with its own power and no brake left on.
TEST(TruckLevel, TheSwampOnTheRoadSlowsTheTruckAndLetsItGoAgain) {
  struct Case {
    int level, truck;
    const char* what;
  } cases[] = {{0, 0, "Farm Road, a drivetrain truck"}, {1, 1, "Quarry Track, a kit truck"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwampPass p = driveThroughTheSwamp(c.level, c.truck);
    ASSERT_GT(p.enteredAt, 15) << "the truck reaches the swamp at speed";
    EXPECT_NEAR(p.powerInside, p.powerBefore / 3, 1) << "a third of its power inside";
    EXPECT_LT(p.leftAt, p.enteredAt - 2) << "the swamp takes speed off the truck";
    EXPECT_GT(p.after, p.leftAt + 5) << "out of the swamp it gathers speed again";
    EXPECT_NEAR(p.powerAfter, p.powerBefore, 1) << "its own power back";
    EXPECT_EQ(p.brakeAfter, 0) << "no brake left on";
  }
  // Stopped in the middle of the mud, a third of its power still pulls every truck out.
  for (int truck = 0; truck < 4; ++truck) {
    SCOPED_TRACE("truck " + std::to_string(truck));
    EXPECT_GT(driveThroughTheSwamp(0, truck, 0).leftAt, 0) << "a truck standing in the swamp drives out";
  }
}
