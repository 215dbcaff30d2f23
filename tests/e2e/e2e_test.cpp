// The shipped content, run headless by the real executable: what a player (or
// a watcher of the log) sees, line by line.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stb/stb_image.h>

#include "../support/process_run.h"
#include "engine/prefs/pref_store.h"

namespace {

namespace fs = std::filesystem;

using RunResult = mp::test::ProcessRun;

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("mp_e2e_" + std::to_string(getpid()) + "_" + name);
}

RunResult motorpool(const std::string& args) {
  fs::path prefs = scratch("prefs.db");
  RunResult r = mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --prefs " + prefs.string() + " " + args);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
  return r;
}

TEST(PhysicsDemo, TheCarJumpsTheRampDrivesThroughTheGateAndStops) {
  RunResult r = motorpool("--headless --scene PhysicsDemo --seconds 20 --until Stopped");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Airborne\nLanded\nTrigger enter: Test Car\nTrigger leave: Test Car\nStopped\n");
}

TEST(PhysicsDemo, TwoRunsLogTheSameLines) {
  EXPECT_EQ(motorpool("--headless --scene PhysicsDemo --seconds 12").out,
            motorpool("--headless --scene PhysicsDemo --seconds 12").out);
}

TEST(Content, AllShippedContentChecksClean) { EXPECT_EQ(motorpool("--check").code, 0); }

// --- the start scene -----------------------------------------------------------

struct Pixel {
  int r, g, b;
};

struct Png {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  /// x from the left, y from the top, as the picture is seen
  Pixel at(int x, int y) const {
    const unsigned char* p = &rgb[size_t((y * w + x) * 3)];
    return {p[0], p[1], p[2]};
  }
};

Png readPng(const fs::path& path) {
  Png img;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 3);
  if (!data) return img;
  img.rgb.assign(data, data + size_t(img.w * img.h * 3));
  stbi_image_free(data);
  return img;
}

TEST(StartScene, TheScreenshotShowsTheTitleTheButtonsAndTheVehicles) {
  fs::path shot = scratch("start.png");
  RunResult r = motorpool("--headless --seconds 1 --screenshot 0.5:" + shot.string());
  ASSERT_EQ(r.code, 0) << r.err;
  Png img = readPng(shot);
  fs::remove(shot);
  ASSERT_EQ(img.w, 1280);
  ASSERT_EQ(img.h, 720);
  Pixel sky = img.at(40, 40), ground = img.at(40, 680), button = img.at(470, 520);
  EXPECT_GT(sky.b, sky.r) << "blue sky at the top";
  EXPECT_GT(ground.g, ground.b) << "green ground at the bottom";
  EXPECT_LT(button.r, 70) << "the dark button face";
  EXPECT_GT(button.b, button.r);
  // The title and the button labels are white text: count white pixels in their boxes.
  auto whites = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Pixel p = img.at(x, y);
        n += p.r > 220 && p.g > 220 && p.b > 220;
      }
    return n;
  };
  EXPECT_GT(whites(400, 40, 880, 140), 2000) << "the title";
  EXPECT_GT(whites(480, 490, 800, 550), 300) << "the bus button's label";
  EXPECT_GT(whites(480, 590, 800, 650), 300) << "the truck button's label";
  // The yellow bus stands left of centre.
  int yellow = 0;
  for (int x = 300; x < 640; x += 2)
    for (int y = 230; y < 400; y += 2) {
      Pixel p = img.at(x, y);
      yellow += p.r > 180 && p.g > 130 && p.b < 80;
    }
  EXPECT_GT(yellow, 500);
  // From the top of the sky down through the fog band into the ground the colour
  // changes gradually: a step between neighbouring rows is a seam the eye sees.
  for (int x : {40, 1240}) {
    int worst = 0, at = 0;
    for (int y = 1; y < 480; ++y) {
      Pixel a = img.at(x, y - 1), b = img.at(x, y);
      int step = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      if (step > worst) worst = step, at = y;
    }
    EXPECT_LE(worst, 8) << "a seam in the sky at x " << x << ", row " << at;
  }
}

TEST(StartScene, EachButtonOpensTheFirstSceneOfItsGame) {
  // Once the clicked button has switched scenes, the start menu is gone, and a
  // call to it names the scene the run is in.
  struct Case {
    const char *button, *scene;
  } cases[] = {{"Canvas/Truck game Button", "Splash"}, {"Canvas/Bus game Button", "MainManu"}};
  for (const Case& c : cases) {
    fs::path replay = scratch("click.txt");
    std::ofstream(replay) << "0.5 click \"" << c.button << "\"\n1.5 call StartMenu.Quit\n";
    RunResult r = motorpool("--headless --seconds 2 --replay " + replay.string());
    fs::remove(replay);
    EXPECT_NE(r.err.find(std::string("no live StartMenu in scene \"") + c.scene + "\""), std::string::npos)
        << c.button << ": " << r.err;
  }
}

TEST(StartScene, TheTruckButtonLeadsThroughTheSplashToTheTruckMenu) {
  fs::path replay = scratch("click.txt");
  std::ofstream(replay) << "0.5 click \"Canvas/Truck game Button\"\n";
  // The truck game starts at its splash, which leads to the truck menu; the menu seeds the store when it opens.
  fs::path prefs = scratch("click.db");
  RunResult r = mp::test::runCommand(std::string(MP_MOTORPOOL_EXE) + " --prefs " + prefs.string() +
                                     " --headless --seconds 5 --replay " + replay.string());
  fs::remove(replay);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("first scene"), std::string::npos) << r.err;
  {
    auto store = mp::PrefStore::openFile(prefs);
    EXPECT_EQ(store->getInt("FirstRun"), 3) << "the truck menu was reached";
  }
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(prefs.string() + suffix);
}

TEST(Window, AWindowOfTheGivenSizeKeepsItsShapeWhenASceneAsksForAResolution) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  // A phone held upright: the truck level asks for 1280 x 720 full screen; the
  // window stays as given and draws 720 pixels across at its own shape.
  fs::path shot = scratch("portrait.png");
  std::string cmd = "xvfb-run -a -s '-screen 0 1280x1400x24' " + std::string(MP_MOTORPOOL_EXE) +
                    " --scene MainLevel --window 720x1280 --seconds 2 --screenshot 1.5:" + shot.string() + " --prefs " +
                    scratch("p.db").string() + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  Png img = readPng(shot);
  fs::remove(shot);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(scratch("p.db").string() + suffix);
  EXPECT_EQ(img.w, 720);
  EXPECT_EQ(img.h, 1280);
}

TEST(StartScene, AWindowOpensOnADisplayAndShowsTheSameScreen) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  fs::path shot = scratch("window.png");
  // A virtual display stands in for a screen: the real windowed loop runs on it.
  std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(MP_MOTORPOOL_EXE) +
                    " --seconds 1.5 --screenshot 1:" + shot.string() + " --prefs " + scratch("w.db").string() +
                    " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  Png img = readPng(shot);
  fs::remove(shot);
  fs::remove(scratch("w.db"));
  ASSERT_EQ(img.w, 1280);
  Pixel sky = img.at(40, 40), button = img.at(470, 520);
  EXPECT_GT(sky.b, sky.r);
  EXPECT_LT(button.r, 70);
}

}  // namespace
