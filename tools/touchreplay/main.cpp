// touchreplay: writes the driving part of a touch-only replay of a truck route.
//   touchreplay REPLAY LEVEL
// REPLAY keeps its lines up to its first press or release (the comments and
// the menu's clicks that open route LEVEL); the game is run headless from the
// splash with them, and once the route is playing a driver puts fingers on the
// on-screen pedal and arrows (steering towards a point 14 m ahead on the
// route's line) until the finish is stored. Each touch it makes is written as
// a press or release at the frame it arrived, so the replay repeats the drive
// exactly. Run it again whenever the trucks' tuning changes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui_system.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/vehicle/truck_demo_driver.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr float kLookAhead = 14;    ///< metres along the route the driver steers towards
constexpr float kDeadBand = 2.5f;   ///< degrees of heading error left alone
constexpr int kPlaying = 7;         ///< "Loaded" once the level has made its one reload
const std::string kPad = "Canvas/Touch Controls/";

/// The point `ahead` metres along the route from the point of it nearest to `p` (x and z only).
mp::Vec3 aimPoint(const std::vector<mp::Vec3>& w, mp::Vec3 p, float ahead) {
  float best = 1e30f;
  size_t seg = 1;
  mp::Vec3 from = w.front();
  for (size_t i = 1; i < w.size(); ++i) {
    mp::Vec3 a = w[i - 1], ab = w[i] - w[i - 1];
    ab.y = 0;
    float t = std::clamp(glm::dot(mp::Vec3(p.x - a.x, 0, p.z - a.z), ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    mp::Vec3 q = a + ab * t;
    float d = glm::length(mp::Vec3(p.x - q.x, 0, p.z - q.z));
    if (d < best) best = d, seg = i, from = q;
  }
  for (size_t i = seg; i < w.size(); ++i) {
    float len = glm::length(mp::Vec3(w[i].x - from.x, 0, w[i].z - from.z));
    if (len >= ahead || i + 1 == w.size()) return from + (w[i] - from) * (len > 0 ? std::min(1.0f, ahead / len) : 0.0f);
    ahead -= len;
    from = w[i];
  }
  return w.back();
}

struct Driver {
  int level = 0;
  std::vector<std::string> lines;
  std::map<std::string, int> fingers;
  int nextFinger = 40;  ///< clear of the replay's own pointer ids
  bool throttle = false, done = false;
  int steering = 0;  ///< -1 left, 0 none, 1 right
  double start = -1;

  // A touch arrives with the next frame's input: the replay gives it that frame's time.
  void touch(mp::Engine& e, const std::string& path, bool down) {
    mp::SceneObject* o = e.find(kPad + path);
    mp::Rect r;
    if (!o || !mp::screenRectOf(*o, r)) {
      std::fprintf(stderr, "touchreplay: \"%s%s\" is not on screen\n", kPad.c_str(), path.c_str());
      return;
    }
    if (down) fingers[path] = nextFinger++;
    mp::Input::state()->pointerEvent(fingers[path], r.center(), down);
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.4f %s \"%s%s\"", e.frameClock() + kFrame / 2, down ? "press" : "release", kPad.c_str(),
                  path.c_str());
    lines.push_back(buf);
  }
  static const char* arrow(int side) { return side > 0 ? "Arrow Keys/Right" : "Arrow Keys/Left"; }

  /// One frame; false once the drive is over.
  bool step(mp::Engine& e) {
    if (done) return false;
    if (e.activeSceneName() != "MainLevel" || mp::Prefs::getInt(game::keys::kLoaded) != kPlaying) return true;
    mp::SceneObject* truck = e.findWithTag("Player");
    auto* route = e.findObjectOfType<game::TruckRoute>();
    if (!truck || !route || route->waypoints.size() < 2) return true;
    if (start < 0) start = e.frameClock();
    if (e.frameClock() < start + 0.5) return true;  // settled on its wheels
    if (!throttle) touch(e, "Throttle", true), throttle = true;
    if (game::keys::isYes(mp::Prefs::getInt(game::keys::first(level)))) {
      if (steering) touch(e, arrow(steering), false);
      touch(e, "Throttle", false);
      done = true;
      return false;
    }
    mp::Vec3 p = truck->position(), f = truck->forward();
    mp::Vec3 aim = aimPoint(route->waypoints, p, kLookAhead);
    float error = glm::degrees(std::atan2(aim.x - p.x, aim.z - p.z) - std::atan2(f.x, f.z));
    while (error > 180) error -= 360;
    while (error < -180) error += 360;
    int want = error > kDeadBand ? 1 : error < -kDeadBand ? -1 : 0;
    if (want != steering) {
      if (steering) touch(e, arrow(steering), false);
      if (want) touch(e, arrow(want), true);
      steering = want;
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: touchreplay REPLAY LEVEL\n");
    return 2;
  }
  const std::string path = argv[1];
  Driver driver;
  driver.level = std::atoi(argv[2]);
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "touchreplay: %s cannot be read\n", path.c_str());
    return 2;
  }
  std::string head;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" press ") != std::string::npos || line.find(" release ") != std::string::npos) break;
    head += line + "\n";
  }
  in.close();
  const std::string menu = path + ".menu";
  std::ofstream(menu) << head;

  std::function<void()> frame = [&] {
    if (driver.step(mp::Engine::current())) mp::Engine::current().post(frame);
  };
  std::atomic<bool> posted{false};
  std::thread poster([&] {
    while (!posted) {
      if (mp::Engine* e = mp::Engine::currentOrNull()) e->post(frame), posted = true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  mp::app::Options o;
  o.headless = true;
  o.scene = "Splash";
  o.prefsPath = path + ".db";
  o.replayPath = menu;
  o.seconds = 90;
  for (const char* s : {"", "-wal", "-shm"}) std::remove((o.prefsPath + s).c_str());
  int code = mp::app::run(o);
  posted = true;
  poster.join();
  for (const char* s : {"", "-wal", "-shm"}) std::remove((o.prefsPath + s).c_str());
  std::remove(menu.c_str());
  if (code != 0 || !driver.done) {
    std::fprintf(stderr, "touchreplay: route %d was not finished (exit %d)\n", driver.level, code);
    return 1;
  }
  std::ofstream out(path);
  out << head;
  for (const std::string& l : driver.lines) out << l << "\n";
  return 0;
}
