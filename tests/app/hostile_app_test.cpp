// Hostile command lines and replays: each is refused with exit code 2 and a
// message that says where and what, never a crash, a hang or a default taken
// in place of what was asked.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "../support/process_run.h"
#include "app/options.h"
#include "app/runner.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "game/run_state/run_state.h"

namespace mp {
namespace {

namespace fs = std::filesystem;

// Feeds bad input to the application and compares its exit code and error text with tables of
// expected fragments. A test calls app::run in-process with standard error captured, or starts the
// real executable as a child. The fixture rebuilds one folder per test, holding a valid Rack scene
// that the in-process runs load. HostileContentRun adds a second scene and puts the same text
// through the content check, which must exit with 1, and through a normal run, which must exit
// with 2. Some tests end with a legal input that must pass, so refusing everything would fail too.
struct Rack : Behaviour {
  // A list field lets replay targets carry an index. The scene file fills one entry, so index 0 is
  // the only one that holds an object.
  std::vector<Ref<SceneObject>> slots;
};

// The arguments are appended as plain text, so a caller must add its own quotes where a value
// needs them, as the empty-value cases do.
test::ProcessRun runProcess(const std::string& args) { return test::runCommand(std::string(MP_MOTORPOOL_EXE) + " " + args); }

class HostileApp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TypeRegistry::global().add<Rack>("Rack").field("slots", &Rack::slots); }
  void SetUp() override {
    game::resetRunState();
    dir_ = fs::path(MP_BINARY_DIR) / "hostile-app" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "content/scenes");
    std::ofstream(dir_ / "content/scenes/Rack.json")
        << R"({"objects": [{"id": "r", "name": "Rack", "components": [{"type": "Rack", "slots": [{"ref": "r"}]}]}]})";
  }
  std::string file(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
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
      // Finite but beyond any run: accepted, they ran until killed.
      {"--seconds 1e300", "--seconds: \"1e300\" is longer than a run may be (1000000 s)"},
      {"--seconds 1000000.5", "--seconds: \"1000000.5\" is longer than a run may be"},
      {"--screenshot 1e300:x.png", "--screenshot: \"1e300:x.png\" is not T:PATH (T seconds, 0 to 1000000)"},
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

/// Content with one scene file "Bad" beside a good one, checked and loaded.
class HostileContentRun : public HostileApp {
 protected:
  // Replaces the previous Bad scene and leaves Rack alone, so each case starts from one good and
  // one tested scene.
  void scene(const std::string& text) { file("content/scenes/Bad.json", text); }
  /// Exit code and standard error of --check, then of a run that starts at Bad.
  std::pair<std::pair<int, std::string>, std::pair<int, std::string>> checkAndLoad() {
    auto o = options();
    o.check = true;
    ::testing::internal::CaptureStderr();
    // The scene option still names Rack here, so an error about Bad shows that the check goes
    // through files the run was not pointed at.
    int checkCode = app::run(o);
    std::string checkErr = ::testing::internal::GetCapturedStderr();
    o.check = false;
    o.scene = "Bad";
    ::testing::internal::CaptureStderr();
    int runCode = app::run(o);
    return {{checkCode, checkErr}, {runCode, ::testing::internal::GetCapturedStderr()}};
  }
};

TEST_F(HostileContentRun, AFifoInContentIsRefusedByTheCheckAndTheRunInsteadOfHangingThem) {
  fs::create_directories(dir_ / "content/textures");
  fs::create_directories(dir_ / "content/models");
  for (const char* pipe : {"content/scenes/Bad.json", "content/textures/pipe.png", "content/models/pipe.glb"})
    ASSERT_EQ(mkfifo((dir_ / pipe).c_str(), 0600), 0) << pipe;
  auto [check, run] = checkAndLoad();
  EXPECT_EQ(check.first, 1) << check.second;
  for (const char* file : {"scenes/Bad.json", "textures/pipe.png", "models/pipe.glb"})
    EXPECT_NE(check.second.find(std::string(file) + ": is a FIFO, not a regular file"), std::string::npos) << check.second;
  EXPECT_EQ(run.first, 2) << run.second;
  EXPECT_NE(run.second.find("unknown scene \"Bad\""), std::string::npos) << "a scene is a regular file: " << run.second;
}

TEST_F(HostileContentRun, NonsenseValuesAreRefusedByTheCheckAndAtLoadWithFilePlaceAndProblem) {
  struct Case {
    const char* what;
    std::string objects;  ///< the scene's object list
    std::string message;
  };
  // Wraps one or more comma-separated components in a single object. Its id "o" is the target that
  // the Button case refers to.
  auto one = [](const std::string& components) { return R"([{"id": "o", "components": [)" + components + "]}]"; };
  // 4294967301 is 2^32 + 5, so cutting it to 32 bits would give 5, a valid layer and font size;
  // the error must quote the full number. 18446744073709551615 is 2^64 - 1, which would turn into
  // -1 if read as signed. 1e39 fits a double but not a float, whose limit is about 3.4e38. The
  // clip planes are acceptable singly and wrong only as a pair. Three vertices allow indices 0 to
  // 2, so 3 is the first one outside.
  const Case cases[] = {
      {"layer beyond 32 bits", R"([{"layer": 4294967301}])", "/objects/0/layer: layer 4294967301 is outside 0..31"},
      {"int field beyond 32 bits", one(R"({"type": "Text", "fontSize": 4294967301})"),
       "/objects/0/components/0/fontSize: 4294967301 is beyond the range of a 32-bit integer"},
      {"unsigned beyond 63 bits", one(R"({"type": "Text", "fontSize": 18446744073709551615})"),
       "/objects/0/components/0/fontSize: 18446744073709551615 is beyond the range of a 32-bit integer"},
      {"float beyond float", one(R"({"type": "SceneRenderSettings", "fogEndDistance": 1e39})"),
       "/objects/0/components/0/fogEndDistance: 1e+39 is beyond the range of a float"},
      {"vector beyond float", R"([{"position": [0, 1e39, 0]}])", "/objects/0/position/1: 1e+39 is beyond the range of a float"},
      {"field of view 0", one(R"({"type": "Camera", "fieldOfView": 0})"),
       "/objects/0/components/0/fieldOfView: 0 is out of range: it must be above 0 and at most 180"},
      {"near beyond far", one(R"({"type": "Camera", "nearClipPlane": 10, "farClipPlane": 5})"),
       "/objects/0/components/0/farClipPlane: far clip plane 5 must lie beyond the near one, 10"},
      {"zero quaternion", R"([{"rotation": [0, 0, 0, 0]}])", "/objects/0/rotation: a quaternion of length 0 is no rotation"},
      {"font size below 0", one(R"({"type": "Text", "fontSize": -1})"),
       "/objects/0/components/0/fontSize: -1 is out of range: it must be at least 0"},
      {"mass 0", one(R"({"type": "Rigidbody", "mass": 0})"),
       "/objects/0/components/0/mass: mass 0 must be above 0 on a body that is not kinematic"},
      {"wheel radius below 0", one(R"({"type": "WheelCollider", "radius": -0.5})"),
       "/objects/0/components/0/radius: -0.5 is out of range: it must be at least 0"},
      {"negative box", one(R"({"type": "BoxCollider", "size": [1, -1, 1]})"),
       "/objects/0/components/0/size/1: -1 is out of range: it must be above 0"},
      {"terrain heights", one(R"({"type": "TerrainCollider", "resolutionX": 2, "resolutionZ": 2, "heights": [0, 0, 0]})"),
       "/objects/0/components/0/heights: heights has 3 values; resolutionX * resolutionZ needs 4"},
      {"mesh index", one(R"({"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "indices": [0, 1, 3]})"),
       "/objects/0/components/0/indices: indices/2 is 3, outside the 3 vertices"},
      {"reference resolution 0", one(R"({"type": "Canvas", "referenceResolution": [0, 600]})"),
       "/objects/0/components/0/referenceResolution/0: 0 is out of range: it must be above 0"},
      {"two bodies", one(R"({"type": "Rigidbody"}, {"type": "Rigidbody"})"),
       "/objects/0/components/1/type: a second Rigidbody on one object (it already has Rigidbody); an object holds at most one"},
      {"duplicate keys", R"([{"name": "a", "name": "b"}])", "/objects/0/name: duplicate key \"name\""},
      {"argument to an operation of none", one(R"({"type": "Button", "onClick": [{"target": {"ref": "o"}, "call": "Press", "arg": 1}]})"),
       "/objects/0/components/0/onClick/0/arg: Button.Press takes no argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene(R"({"objects": )" + c.objects + "}");
    auto [check, load] = checkAndLoad();
    // Both routes must give the same text, with the path relative to the content folder.
    const std::string expected = "scenes/Bad.json: " + c.message;
    EXPECT_EQ(check.first, 1);
    EXPECT_NE(check.second.find(expected), std::string::npos) << check.second;
    EXPECT_EQ(load.first, 2);
    EXPECT_NE(load.second.find(expected), std::string::npos) << load.second;
  }
  // Legal but odd stays legal.
  scene(R"({"objects": [{"components": [{"type": "Rigidbody", "mass": 0, "isKinematic": true}, {"type": "Text", "fontSize": 0}]}]})");
  // Mass 0 is accepted because the body is kinematic, and font size 0 sits exactly on its lower
  // limit of "at least 0".
  auto [check, load] = checkAndLoad();
  EXPECT_EQ(check.first, 0) << check.second;
  EXPECT_EQ(load.first, 0) << load.second;
}

TEST_F(HostileContentRun, TheCheckReadsEveryFileAndRefusesAnEmptyOrMissingFolder) {
  // No scene refers to this file or the next, so they are reported only if the check walks the
  // folders instead of following references. 1e400 is too large even for a double, so it fails as
  // a number before a range rule for the field could apply.
  file("content/sounds/unused.json", R"({"duration": 0.5, "layers": [{"wave": "sine", "frequency": 1e400}]})");
  file("content/materials/unused.json", R"({"kind": "lit", "colr": [1, 1, 1]})");
  auto o = options();
  o.check = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app::run(o), 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error: sounds/unused.json: "), std::string::npos) << err;
  EXPECT_NE(err.find("error: materials/unused.json: /colr: unknown key"), std::string::npos) << err;
  EXPECT_EQ(err.find(dir_.string()), std::string::npos) << "paths are content-relative: " << err;
  // The JSON library starts its exception texts with this word; finding it would mean the raw text
  // was passed on to the user.
  EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;

  // An existing folder without scenes is a content problem and gives 1. The missing folder further
  // down is a wrong option and gives 2.
  fs::remove_all(dir_ / "content");
  fs::create_directories(dir_ / "content");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app::run(o), 1);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("scenes/: no scenes in the content folder"), std::string::npos) << err;

  o.contentDir = (dir_ / "nowhere").string();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app::run(o), 2);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("--content: no content folder \"" + o.contentDir + "\""), std::string::npos) << err;
}

TEST_F(HostileApp, EmptyOrWrongPathsAreTheirOwnErrors) {
  fs::create_directories(dir_ / "a-folder");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"--scene \"\"", "--scene: the value is empty"},
      {"--prefs \"\"", "--prefs: the value is empty"},
      {"--prefs=", "--prefs: "},
      {"--content \"\"", "--content: the value is empty"},
      {"--replay " + (dir_ / "a-folder").string(), "is a folder, not a replay file"},
      {"--content " + (dir_ / "missing").string(), "--content: no content folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = runProcess("--headless --seconds 1 " + c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // An empty or wrong path must be reported as such, not surface later as a failed scene lookup.
    EXPECT_EQ(r.err.find("unknown scene"), std::string::npos) << r.err;
  }
}

TEST_F(HostileApp, OutputThatCannotBeWrittenFailsTheRunWithItsOwnCode) {
  fs::create_directories(dir_ / "shots");
  struct Case {
    std::string shot;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"0.5:/dev/full", 4, "screenshot \"/dev/full\" not written: No space left on device"},
      {"0.5:" + (dir_ / "shots").string(), 4, "is a folder, not a file"},
      {"0.5:" + (dir_ / "nowhere/x.png").string(), 4, "there is no folder"},
      {"0.5:/proc/x.png", 4, "screenshot \"/proc/x.png\" not written"},
      {"5:" + (dir_ / "late.png").string(), 2, "at 5 s, after the run ends at 1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    // Under the sanitizers the leak checker's tracer can crash stopping the GL
    // driver's threads on this early exit (exit 1 for a failed output's 4).
    auto r = test::runCommand("ASAN_OPTIONS=detect_leaks=0 " + std::string(MP_MOTORPOOL_EXE) + " --headless --seconds 1 --prefs " +
                              (dir_ / "p.db").string() + " --screenshot " + c.shot);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  auto ok = runProcess("--headless --seconds 1 --prefs " + (dir_ / "p.db").string() + " --screenshot 0.5:" +
                       (dir_ / "shots/ok.png").string());
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_GT(fs::file_size(dir_ / "shots/ok.png"), 100u);
}

TEST_F(HostileApp, AFileSizeLimitFailsTheScreenshotAndLeavesTheOldFileWhole) {
  const std::string store = (dir_ / "p.db").string();
  ASSERT_EQ(runProcess("--headless --seconds 0.1 --prefs " + store).code, 0) << "the store exists before the limit";
  const std::string shot = file("shots/shot.png", "the picture before");
  // One block: far less than any frame's PNG. The process was killed by SIGXFSZ with a cut file.
  auto r = test::runCommand("ulimit -f 1; ASAN_OPTIONS=detect_leaks=0 " + std::string(MP_MOTORPOOL_EXE) + " --headless --seconds 0.5 --prefs " + store +
                            " --screenshot 0.2:" + shot);
  EXPECT_EQ(r.code, 4) << r.err;
  EXPECT_NE(r.err.find("screenshot \"" + shot + "\" not written: File too large"), std::string::npos) << r.err;
  std::ifstream in(shot, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "the picture before");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "shots"), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(HostileApp, AnOutputOntoAnInputIsRefusedAndTheInputKept) {
  // Names without an extension, which a screenshot path may have: only the
  // same-file rule stands between these outputs and the inputs.
  const std::string store = (dir_ / "progress").string();
  ASSERT_EQ(runProcess("--headless --seconds 0.1 --prefs " + store).code, 0);
  const std::string replay = file("replay", "0.1 key Up down\n");
  fs::create_symlink(store, dir_ / "store-link");
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {"--screenshot 0.1:" + store, "--screenshot 0.1:" + store + ": \"" + store + "\" is the --prefs file; an output must not replace an input"},
      {"--screenshot 0.1:" + (dir_ / "store-link").string(), "is the --prefs file"},  // the same file by another name
      {"--screenshot 0.1:" + (dir_ / "sub/../progress").string(), "is the --prefs file"},
      {"--screenshot 0.1:" + store + "-wal", "is the --prefs file (its -wal file)"},
      {"--record " + replay, "--record: \"" + replay + "\" is the --replay file; an output must not replace an input"},
      {"--screenshot 0.1:" + replay, "is the --replay file"},
      {"--audio-out " + store, "--audio-out: \"" + store + "\" is the --prefs file; an output must not replace an input"},
      {"--audio-out " + replay, "is the --replay file"},
  };
  fs::create_directories(dir_ / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = runProcess("--headless --seconds 0.5 --scene Rack --content " + (dir_ / "content").string() + " --prefs " +
                        store + " --replay " + replay + " " + c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  std::ifstream in(replay);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "0.1 key Up down\n");
  std::ifstream db(store, std::ios::binary);
  std::string head(16, '\0');
  db.read(head.data(), 16);
  EXPECT_EQ(head, std::string("SQLite format 3\0", 16)) << "the store is still a store";
}

TEST_F(HostileApp, ReplayEventsAfterTheEndAreNamedInAWarning) {
  auto [code, err] = runReplay("0.5 call Rack.Nothing\n");
  EXPECT_EQ(code, 2) << "validated before the run, as before";
  std::tie(code, err) = runReplay("0.5 key Up down\n3 key Up up\n# late\n4 key Up down\n");
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(err.find("r.txt: lines 2, 4 come after the run ends at 2 s and will not run"), std::string::npos) << err;
}

TEST_F(HostileApp, ScriptsRunPassesOptionsExactlyAndKeepsStandardOutputForTheLog) {
  // The source root is two levels above the test data folder.
  const fs::path source = fs::path(MP_TEST_DATA_DIR).parent_path().parent_path();
  // scripts/run builds the default preset; from another build it would build a second tree.
  if (fs::weakly_canonical(MP_BINARY_DIR) != fs::weakly_canonical(source / "build")) GTEST_SKIP() << "not the default build";
  // With both variables unset the program finds no X11 or Wayland display, so the run below needs
  // no --headless.
  const std::string run = "env -u DISPLAY -u WAYLAND_DISPLAY " + (source / "scripts/run").string() + " ";
  auto r = test::runCommand(run + "--seconds=1 --prefs " + (dir_ / "p.db").string());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "") << "build output goes to standard error";
  auto check = test::runCommand(run + "--check");
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.out, "");
  // A check plays no scene, so a notice about how the run is displayed has no place in its output.
  EXPECT_EQ(check.err.find("running headless"), std::string::npos) << check.err;
}

}  // namespace
}  // namespace mp
