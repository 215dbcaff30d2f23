// Whole runs: the command line, replays reaching behaviours, exit codes, the
// store file. In-process through the runner, and as a process for what only a
// process shows (standard output, exit codes).

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../support/process_run.h"
#include "app/options.h"
#include "app/runner.h"
#include "engine/core/random.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/run_state/run_state.h"

namespace mp {
namespace {

namespace fs = std::filesystem;

/// Logs the keys it sees and counts calls; written to the store on Space.
struct KeyProbe : Behaviour {
  int pokes = 0;
  void update() override {
    if (Input::getKeyDown(Key::Up)) Log::game("Up pressed");
    if (Input::getKeyUp(Key::Up)) Log::game("Up released");
    // Counts in the store rather than in a member, so a test can read the number from the file
    // after the run.
    if (Input::getKeyDown(Key::Space)) Prefs::setInt("spaces", Prefs::getInt("spaces") + 1);
  }
  void Poke(int n) {
    // The log shows the running total, not the argument: pokes of 1 and 2 would log "poked 1" and
    // "poked 3".
    pokes += n;
    Log::game("poked " + std::to_string(pokes));
  }
};

using test::ProcessRun;

// The arguments are appended as plain text, so a space separates one from the next.
ProcessRun runProcess(const std::string& args) { return test::runCommand(std::string(MP_MOTORPOOL_EXE) + " " + args); }

class AppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TypeRegistry::global().add<KeyProbe>("KeyProbe").op("Poke", &KeyProbe::Poke);
  }
  void SetUp() override {
    game::resetRunState();
    dir_ = fs::path(MP_BINARY_DIR) / "app-test" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "content/scenes");
    std::ofstream(dir_ / "content/scenes/Probe.json")
        << R"({"objects": [{"name": "Probe", "components": [{"type": "KeyProbe"}]}]})";
  }
  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  app::Options options() {
    app::Options o;
    o.headless = true;
    o.scene = "Probe";
    o.contentDir = (dir_ / "content").string();
    o.prefsPath = (dir_ / "prefs.db").string();
    o.seconds = 3;
    return o;
  }
  fs::path dir_;
};

TEST_F(AppTest, AReplayOfKeysAndCallsReachesABehaviour) {
  std::vector<std::string> lines;
  // The observer writes to a local vector by reference, so it must be removed before that vector
  // goes out of scope.
  int obs = Log::addObserver([&](std::string_view l) { lines.emplace_back(l); });
  Log::setGameOutput(false);
  auto o = options();
  o.replayPath = file("r.txt", "0.5 key Up down\n1.0 key Up up\n1.5 call KeyProbe.Poke 2\n1.6 key Space down\n");
  EXPECT_EQ(app::run(o), 0);
  Log::setGameOutput(true);
  Log::removeObserver(obs);
  // Comparing the whole list also catches repeats: Up is held from 0.5 to 1.0 s but may log only
  // one press.
  EXPECT_EQ(lines, (std::vector<std::string>{"Up pressed", "Up released", "poked 2"}));
}

TEST_F(AppTest, UntilStopsAtTheLineOrFailsWithThree) {
  auto o = options();
  o.replayPath = file("r.txt", "0.5 call KeyProbe.Poke 1\n");
  o.until = "poked 1";
  o.seconds = 100;
  Log::setGameOutput(false);
  EXPECT_EQ(app::run(o), 0);
  // The replay still logs "poked 1", but the awaited text does not come, so the run reaches its
  // limit of 1 s and must return 3.
  o.until = "never said";
  o.seconds = 1;
  EXPECT_EQ(app::run(o), 3);
  Log::setGameOutput(true);
}

TEST_F(AppTest, BadReplaysExitTwoWithTheLine) {
  struct Case {
    const char* replay;
    const char* message;
  };
  // The number after the colon is the line in the replay. Blank lines count: the last case has two
  // of them before its event, hence 3.
  const Case cases[] = {
      {"0.5 key Up down\n1 wobble\n", ":2: unknown event \"wobble\""},
      {"0.5 call Nobody.Poke\n", ":1: unknown type \"Nobody\""},
      {"0.5 call KeyProbe.Fly\n", ":1: KeyProbe has no operation \"Fly\""},
      {"0.5 call KeyProbe.Poke\n", ":1: KeyProbe.Poke takes an integer"},
      {"\n\n0.5 click Canvas/Missing\n", ":3: no object \"Canvas/Missing\" in scene \"Probe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replay);
    auto o = options();
    o.replayPath = file("bad.txt", c.replay);
    ::testing::internal::CaptureStderr();
    int code = app::run(o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    // Path, line number and text are searched as one string, so the message must follow the path
    // directly.
    EXPECT_NE(err.find(o.replayPath + c.message), std::string::npos) << err;
  }
}

TEST_F(AppTest, AClickThatCannotReachItsWidgetSaysSoWithTheLineAndTheRunGoesOn) {
  // Three buttons in a row: one open, one under a panel, one not interactable.
  auto button = [](const char* name, int x, int poke, bool interactable) {
    return fmt::format(R"({{"name": "{}", "components": [
        {{"type": "RectTransform", "anchoredPosition": [{}, 0], "sizeDelta": [100, 100]}}, {{"type": "Image"}},
        {{"type": "Button", "interactable": {}, "onClick": [{{"target": {{"ref": "p"}}, "call": "Poke", "arg": {}}}]}}]}})",
                       name, x, interactable ? "true" : "false", poke);
  };
  std::ofstream(dir_ / "content/scenes/Panel.json") << fmt::format(
      R"({{"objects": [{{"id": "p", "name": "Probe", "components": [{{"type": "KeyProbe"}}]}},
          {{"name": "Canvas", "components": [{{"type": "RectTransform"}}, {{"type": "Canvas"}}], "children": [{}, {}, {},
            {{"name": "Cover", "components": [{{"type": "RectTransform", "anchoredPosition": [0, 0],
              "sizeDelta": [120, 120]}}, {{"type": "Image"}}]}}]}}]}})",
      button("Open", -200, 1, true), button("Covered", 0, 10, true), button("Locked", 200, 100, false));
  std::vector<std::string> lines;
  int obs = Log::addObserver([&](std::string_view l) { lines.emplace_back(l); });
  Log::setGameOutput(false);
  auto o = options();
  o.scene = "Panel";
  o.replayPath = file("r.txt", "0.5 click Canvas/Open\n0.7 click Canvas/Covered\n0.9 press Canvas/Locked\n1.0 release Canvas/Locked\n");
  ::testing::internal::CaptureStderr();
  int code = app::run(o);
  std::string err = ::testing::internal::GetCapturedStderr();
  Log::setGameOutput(true);
  Log::removeObserver(obs);
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(lines, std::vector<std::string>{"poked 1"}) << "only the open button was clicked";
  EXPECT_EQ(err.find("r.txt:1:"), std::string::npos) << err;
  EXPECT_NE(err.find("r.txt:2: \"Canvas/Covered\" is covered by \"Canvas/Cover\"; the pointer does nothing to it"),
            std::string::npos) << err;
  EXPECT_NE(err.find("r.txt:3: \"Canvas/Locked\" is not interactable yet"), std::string::npos) << err;
  EXPECT_EQ(err.find("r.txt:4:"), std::string::npos) << "a release needs nothing under the pointer: " << err;
}

TEST_F(AppTest, CommandLineErrorsExitTwo) {
  // Each entry is one set of arguments. "later.png" lacks the time and colon that go before a
  // screenshot's path, and the last entry names a scene that does not exist.
  for (const char* args : {"--no-such-option", "--seconds -1", "--ads sometimes", "--screenshot later.png", "--seed -3",
                           "--seed many",
                           "--headless --scene NoSuchScene"}) {
    SCOPED_TRACE(args);
    ProcessRun r = runProcess(std::string(args) + " --prefs " + (dir_ / "p.db").string());
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.empty());
    // The complaint belongs on standard error alone, which leaves standard output empty for a
    // caller that reads it.
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(AppTest, WhatANewcomerTypesWrongIsAnsweredWithWhatToTypeInstead) {
  // A process knows none of this fixture's types: an empty scene beside the probe's.
  file("content/scenes/Empty.json", R"({"objects": []})");
  const std::string content = " --content " + (dir_ / "content").string() + " --prefs " + (dir_ / "p.db").string();
  const std::string bare = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(MP_MOTORPOOL_EXE);
  struct Case {
    std::string command;
    int code;
    std::string err;  ///< a part of standard error
  };
  const Case cases[] = {
      {MP_MOTORPOOL_EXE + std::string(" --no-such-option"), 2,
       "motorpool: error: The following argument was not expected: --no-such-option (motorpool --help lists the options)"},
      {MP_MOTORPOOL_EXE + std::string(" --seed many"), 2, "motorpool: error: --seed: \"many\" is not a whole number"},
      {MP_MOTORPOOL_EXE + std::string(" --headless --scene Nowhere") + content, 2,
       "motorpool: error: --scene: unknown scene \"Nowhere\"; known scenes: Empty, Probe\n"},
      {MP_MOTORPOOL_EXE + std::string(" --headless --scene Empty --seconds 1 --screenshot 0.5:x.jpg") + content, 2,
       "--screenshot: \"0.5:x.jpg\": screenshots are PNG files; give a path ending in .png"},
      {MP_MOTORPOOL_EXE + std::string(" --headless --scene Empty --seconds 1 --screenshot 0.5:") + (dir_ / "x.PNG").string() + content, 0, ""},
      // No display: a window would show nothing, for ever.
      {bare + content, 2, "no display here (DISPLAY and WAYLAND_DISPLAY are unset)"},
      {bare + " --scene Empty --seconds 0.5" + content, 0, "no display here: running headless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto r = test::runCommand(c.command);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::exists(dir_ / "x.PNG"));
  // The shipped scenes, as they must be typed.
  auto help = runProcess("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Scenes (--scene NAME; quote a name with spaces): MainLevel, MainLevelNight, MainManu, "
                          "\"Parking Mode city\", PhysicsDemo,"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("the clock in windowed play"), std::string::npos) << "--seed's default as the README says";
}

TEST_F(AppTest, TheSeedComesFromTheOptionElseTheReplayElseOne) {
  struct Case {
    std::optional<uint64_t> option;
    const char* replay;
    uint64_t seed;
  } cases[] = {
      {std::nullopt, nullptr, 1},
      {std::nullopt, "0 seed 9\n", 9},
      {5, "0 seed 9\n", 5},
  };
  for (const Case& c : cases) {
    auto o = options();
    // A short run is enough, because the replay sets its seed at time 0.
    o.seconds = 0.1;
    o.seed = c.option;
    if (c.replay) o.replayPath = file("seed.txt", c.replay);
    // Starts from a seed that no case expects, so a run that leaves the generator alone fails
    // instead of passing on an old value.
    Random::seed(12345);
    EXPECT_EQ(app::run(o), 0);
    EXPECT_EQ(Random::currentSeed(), c.seed);
  }
}

TEST_F(AppTest, AQuietHeadlessRunWritesNothingToStandardOutput) {
  ProcessRun r = runProcess("--headless --seconds 1 --prefs " + (dir_ / "p.db").string());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(AppTest, ASceneThatFailsToBuildExitsTwoWithTheFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Three kinds of fault: a type that is not registered, a key that is a member of KeyProbe but
  // not a registered field, and JSON that breaks off, where the message must name the file.
  const Case cases[] = {
      {R"({"objects": [{"components": [{"type": "NoSuchType"}]}]})", "unknown type \"NoSuchType\""},
      {R"({"objects": [{"name": "Probe", "components": [{"type": "KeyProbe", "pokes": 1}]}]})", "KeyProbe has no field"},
      {R"({"objects": [)", "scenes/Broken.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(dir_ / "content/scenes/Broken.json") << c.text;
    auto o = options();
    o.scene = "Broken";
    ::testing::internal::CaptureStderr();
    int code = app::run(o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST_F(AppTest, TheStoreFileHasTheSchemaAndKeepsWrites) {
  auto o = options();
  // The release in between matters: getKeyDown() reports a press, not a held key, so two presses
  // give the count of 2 read below.
  o.replayPath = file("r.txt", "0.5 key Space down\n0.6 key Space up\n0.7 key Space down\n");
  EXPECT_EQ(app::run(o), 0);
  // A separate connection, opened after the run has returned, shows what reached the file and not
  // what Prefs holds in memory.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "prefs.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name='prefs'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // SQLite keeps the text of the CREATE statement, so even a change of spacing in the schema fails
  // here.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
               "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK(kind IN ('int','float')), "
               "value NOT NULL)");
  // The column text belongs to the statement, so it is compared before this call. Both statements
  // must be finalized before sqlite3_close() can close the database.
  sqlite3_finalize(st);
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT kind, value FROM prefs WHERE key='spaces'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "int");
  EXPECT_EQ(sqlite3_column_int(st, 1), 2);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(Options, ScreenshotsAndDefaults) {
  const char* argv[] = {"motorpool", "--headless", "--screenshot", "1.5:/tmp/a.png", "--screenshot", "0:b.png"};
  auto r = app::parseOptions(6, const_cast<char**>(argv));
  // -1 is the result for accepted arguments, distinct from the exit codes 0, 2 and 3 checked
  // above. The assertion stops the test before it indexes a list that may be empty.
  ASSERT_EQ(r.exitCode, -1) << r.message;
  ASSERT_EQ(r.options.screenshots.size(), 2u);
  EXPECT_DOUBLE_EQ(r.options.screenshots[0].time, 1.5);
  EXPECT_EQ(r.options.screenshots[1].path, "b.png");
  EXPECT_EQ(r.options.ads, "ready");
  // Without --seconds the option stays empty, which keeps "not given" apart from a limit of zero.
  EXPECT_FALSE(r.options.seconds.has_value());
}

TEST(Options, WindowSizeIsWidthByHeightInPixels) {
  struct Case {
    const char* text;
    int w, h;  ///< 0: refused with exit code 2
  };
  const Case cases[] = {{"720x1280", 720, 1280}, {"1680X720", 1680, 720}, {"1x1", 1, 1},  {"16384x16384", 16384, 16384},
                        {"0x720", 0, 0},         {"1280x", 0, 0},         {"x720", 0, 0}, {"1280*720", 0, 0},
                        {"1280x720x3", 0, 0},    {"-5x720", 0, 0},        {"16385x10", 0, 0}, {"", 0, 0}};
  for (const Case& k : cases) {
    const char* argv[] = {"motorpool", "--window", k.text};
    auto r = app::parseOptions(3, const_cast<char**>(argv));
    if (k.w == 0) {
      EXPECT_EQ(r.exitCode, 2) << k.text;
      EXPECT_NE(r.message.find("--window"), std::string::npos) << r.message;
      continue;
    }
    ASSERT_EQ(r.exitCode, -1) << k.text << ": " << r.message;
    ASSERT_TRUE(r.options.window.has_value()) << k.text;
    EXPECT_EQ(*r.options.window, std::pair(k.w, k.h)) << k.text;
  }
}

}  // namespace
}  // namespace mp
