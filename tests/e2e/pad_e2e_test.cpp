// The game controller through the shipped content: a button chosen on the
// controls card drives the bus in the next run, and a run driven with a
// rebound controller, recorded, replays to the same path.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/process_run.h"
#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/input/input_recorder.h"
#include "engine/input/sdl_input.h"
#include "engine/prefs/pref_store.h"
#include "kits/buscar/car_controller.h"

namespace {

namespace fs = std::filesystem;

// The directory name carries the process id, so test processes running at once keep apart. Tests
// in one process share the name, which is why the constructor clears the directory before making
// it. Stores and scripts go with it in the destructor, so a path from it is good only while the
// object lives.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("mp_pad_e2e_" + std::to_string(getpid()));
  Scratch() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is handed to a run.
  fs::path write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
};

// Parking level 0's winning drive (tests/e2e/replays/parking_level0.txt),
// with the shoulder button in place of the Up key.
constexpr const char* kShoulderDrive =
    "0.5  pad RightShoulder down\n"
    "7.5  pad RightShoulder up\n"
    "9.0  pad DpadDown down\n"
    "11.5 pad DpadDown up\n";

TEST(PadE2e, AButtonChosenOnTheControlsCardIsStoredAndDrivesTheBusInTheNextRun) {
  Scratch s;
  const fs::path prefs = s.dir / "p.db";
  // The third click picks the row to rebind, so the shoulder press has to come after it.
  const fs::path choose = s.write("choose.txt",
                                  "1.2 click \"Canvas/Main Panel/Settings Button\"\n"
                                  "1.5 click \"Settings Panel/Card/Controls Button\"\n"
                                  "1.8 click \"Settings Panel/Controls Card/Pad 0\"\n"
                                  "2.0 pad RightShoulder down\n"
                                  "2.1 pad RightShoulder up\n");
  auto chosen = mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --headless --scene MainManu --seconds 3 --prefs " +
                                     prefs.string() + " --replay " + choose.string());
  ASSERT_EQ(chosen.code, 0) << chosen.err;
  {
    // This block closes the store again before the next process opens the same file.
    auto store = mp::PrefStore::openFile(prefs);
    EXPECT_EQ(store->getInt("mp.controls.pad.Drive", -1), int(mp::PadButton::RightShoulder));
  }
  const fs::path drive = s.write("drive.txt", kShoulderDrive);
  // Both calls use the same scene, script and time limit and differ only in the store, so a
  // different result can come only from the stored binding.
  auto level = [&](const fs::path& store) {
    return mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) +
                                " --headless --scene \"Parking Mode city\" --until \"Game Win\" --seconds 30 --prefs " +
                                store.string() + " --replay " + drive.string());
  };
  auto won = level(prefs);
  EXPECT_EQ(won.code, 0) << won.err;
  EXPECT_EQ(won.out, "Game Win\n");
  auto untouched = level(s.dir / "fresh.db");
  EXPECT_EQ(untouched.code, 3) << "by default the shoulder does not drive: " << untouched.out;
}

struct Trace {
  std::vector<mp::Vec3> path;  ///< the bus's position after every frame
  std::vector<std::string> lines;
};

// Runs the level in this process for 13 seconds, 1.5 past the last scripted event at 11.5. The
// callbacks hold references to the local trace, so the observer must be removed before returning.
Trace runLevel(const fs::path& prefs, const std::string& replay, const std::function<void(mp::Engine&)>& each) {
  mp::app::Options o;
  o.headless = true;
  o.scene = "Parking Mode city";
  o.prefsPath = prefs.string();
  o.replayPath = replay;
  o.seconds = 13;
  Trace t;
  o.afterFrame = [&](mp::Engine& e) {
    // Frames without a bus add nothing, so an index into the path counts frames that had one.
    if (auto* bus = e.findObjectOfType<mp::buscar::CarController>()) t.path.push_back(bus->object().position());
    // The replaying run passes nullptr, which makes an empty function that must not be called.
    if (each) each(e);
  };
  int observer = mp::Log::addObserver([&](std::string_view l) { t.lines.emplace_back(l); });
  mp::Log::setGameOutput(false);
  const int code = mp::app::run(o);
  mp::Log::setGameOutput(true);
  mp::Log::removeObserver(observer);
  EXPECT_EQ(code, 0);
  return t;
}

TEST(PadE2e, ARunDrivenWithAReboundControllerReplaysToTheSamePathFromItsRecording) {
  Scratch s;
  const fs::path prefs = s.dir / "rebound.db";
  {
    // Written and closed in this block before the copy below, which takes the main file alone.
    auto store = mp::PrefStore::openFile(prefs);
    store->setInt("mp.controls.pad.Drive", int(mp::PadButton::RightShoulder));
    store->setInt("mp.controls.pad.steerStick", 1);
    store->setInt("mp.controls.pad.invertSteer", 1);
  }
  // Each run gets its own store with the same bindings, so nothing the live run saves can reach
  // the replay.
  fs::copy_file(prefs, s.dir / "replayed.db");

  // The live run: synthesised controller events through the device layer, which records them.
  std::ostringstream recording;
  mp::InputRecorder recorder(nullptr, recording);
  recorder.writeSeed(1);  // a headless run's seed
  mp::SdlInput device;
  device.setRecorder(&recorder);
  auto button = [](Uint8 b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = b;
    return e;
  };
  auto stick = [](Sint16 v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX;
    e.caxis.value = v;
    return e;
  };
  // Times must ascend, because the feeding loop only moves forward and stops at the first event
  // not yet due.
  const std::vector<std::pair<double, SDL_Event>> script = {
      {0.5, button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true)}, {2.0, stick(-9000)}, {2.6, stick(-16000)},
      {3.2, stick(0)}, {7.5, button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false)},
      {9.0, button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true)}, {11.5, button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false)}};
  size_t next = 0;
  const Trace live = runLevel(prefs, "", [&](mp::Engine& e) {
    // Fed between frames, as the app polls SDL; applied and recorded at the next frame's clock.
    const double clock = e.frameClock() + 1.0 / 60;
    // The event for 0.5 goes in after the frame at about 0.4833, since 0.4833 + 1/60 reaches 0.5.
    // The small tolerance keeps rounding from delaying it by a frame.
    while (next < script.size() && script[next].first <= clock + 1e-9)
      EXPECT_TRUE(device.handleEvent(script[next++].second, *mp::Input::state(), 1280, 720));
    device.update(*mp::Input::state(), clock);
  });
  ASSERT_EQ(next, script.size());
  EXPECT_NE(recording.str().find(" pad RightShoulder down\n"), std::string::npos) << recording.str();
  // The minus sign shows that the recording holds the raw push, although the store inverts
  // steering. Were it inverted before recording, the replay would invert it a second time.
  EXPECT_NE(recording.str().find(" pad RightX -"), std::string::npos) << "the stick, as pushed: " << recording.str();

  const fs::path replay = s.write("recorded.txt", recording.str());
  const Trace replayed = runLevel(s.dir / "replayed.db", replay.string(), nullptr);

  // 13 seconds at 60 frames a second give about 780 positions. The bound also makes the fixed
  // indices below valid.
  ASSERT_GT(live.path.size(), 600u);
  const float travelled = glm::length(live.path[400] - live.path.front());
  EXPECT_GT(travelled, 10) << "the rebound shoulder drove the bus";
  // Index 100 is near 1.7 seconds and 400 near 6.7, so the span holds the whole stick movement
  // from 2.0 to 3.2, with the shoulder still held.
  const mp::Vec3 steered = live.path[400] - live.path[100];
  EXPECT_GT(std::abs(steered.x) + std::abs(steered.z), 1);
  ASSERT_EQ(replayed.path.size(), live.path.size());
  // Positions are compared exactly, without a tolerance, and the first differing frame ends the
  // test, as later ones would only follow from it.
  for (size_t i = 0; i < live.path.size(); ++i)
    ASSERT_EQ(replayed.path[i], live.path[i]) << "frame " << i << "\n" << recording.str();
  EXPECT_EQ(replayed.lines, live.lines);
}

}  // namespace
