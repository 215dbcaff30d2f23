// Hostile command lines and replays: each is refused with exit code 2 and a
// message that says where and what, never a crash, a hang or a default taken
// in place of what was asked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/process_run.h"
#include "app/options.h"
#include "app/runner.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace mp {
namespace {

namespace fs = std::filesystem;

struct Rack : Behaviour {
  std::vector<Ref<SceneObject>> slots;
};

test::ProcessRun runProcess(const std::string& args) { return test::runCommand(std::string(MP_MOTORPOOL_EXE) + " " + args); }

class HostileApp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TypeRegistry::global().add<Rack>("Rack").field("slots", &Rack::slots); }
  void SetUp() override {
    dir_ = fs::path(MP_BINARY_DIR) / "hostile-app" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "content/scenes");
    std::ofstream(dir_ / "content/scenes/Rack.json")
        << R"({"objects": [{"id": "r", "name": "Rack", "components": [{"type": "Rack", "slots": [{"ref": "r"}]}]}]})";
  }
  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  app::Options options() {
    app::Options o;
    o.headless = true;
    o.scene = "Rack";
    o.contentDir = (dir_ / "content").string();
    o.prefsPath = (dir_ / "prefs.db").string();
    o.seconds = 2;
    return o;
  }
  /// Exit code and standard error of an in-process run of `replay`.
  std::pair<int, std::string> runReplay(const std::string& replay) {
    auto o = options();
    o.replayPath = file("r.txt", replay);
    ::testing::internal::CaptureStderr();
    int code = app::run(o);
    return {code, ::testing::internal::GetCapturedStderr()};
  }
  fs::path dir_;
};

TEST_F(HostileApp, ReplayTargetsOfAnyShapeAreRefusedWithTheLine) {
  struct Case {
    std::string replay;
    std::string message;
  };
  const Case cases[] = {
      {"0.5 click Rack.slots[99999999999999999999]\n", "r.txt:1: index 99999999999999999999 of Rack.slots is too large"},
      {"0.5 click Rack.slots[2147483648]\n", "r.txt:1: index 2147483648 of Rack.slots is too large"},
      {"\n0.5 click Rack." + std::string(60000, 's') + "\n", "r.txt:2: line is 60015 characters long, more than 4096"},
      {"0.5 click " + std::string(3000, '/') + "\n", "r.txt:1: no object \"/////"},
      {"0.5 click Rack.slots[5]\n", "r.txt:1: Rack.slots[5] holds no object at that index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto [code, err] = runReplay(c.replay);
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST_F(HostileApp, NumberOptionsTakeOnlyFiniteNumbers) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--seconds nan", "--seconds: \"nan\" is not a number of seconds"},
      {"--seconds=-nan", "--seconds: \"-nan\" is not a number of seconds"},
      {"--seconds inf", "--seconds: \"inf\" is too large"},
      {"--seconds 1e309", "--seconds: \"1e309\" is too large"},
      {"--seconds 0", "--seconds: \"0\" must be above 0"},
      {"--seconds -1", "--seconds: \"-1\" must be above 0"},
      {"--seconds 5s", "--seconds: \"5s\" is not a number of seconds"},
      {"--screenshot nan:x.png", "--screenshot: \"nan:x.png\" is not T:PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = runProcess(std::string("--headless ") + c.args + " --prefs " + (dir_ / "p.db").string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 200u) << "one short message: " << r.err;
  }
}

TEST_F(HostileApp, APrefsPathAtSomeonesFileRefusesTheRunAndKeepsTheFile) {
  const std::string thesis = file("thesis.txt", "chapter one: on buses ...................................................");
  auto r = runProcess("--headless --seconds 1 --prefs " + thesis);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--prefs: \"" + thesis + "\" is not a preference store of this game"), std::string::npos) << r.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "content/ and the file: nothing moved aside";
  std::ifstream in(thesis);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(text.starts_with("chapter one")) << text;
}

}  // namespace
}  // namespace mp
