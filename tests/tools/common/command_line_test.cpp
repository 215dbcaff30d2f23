// The command line every content tool runs through: what it writes, lists and
// checks are the same files; bad command lines, bad descriptions and faulty
// generators write nothing and say what was wrong.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/output.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// Keeps the two streams apart, so a test can demand that a complaint lands in err while a listing
// or summary lands in out.
struct ToolRun {
  int code;
  std::string out, err;
};

// Calls runTool() inside the test process. "tool" fills argv[0], so args of {"--list"} arrive as
// an argc of 2. The pointers in argv borrow from the strings in args, which must stay alive and
// unchanged until the call returns.
ToolRun run(const ToolInfo& tool, const std::vector<std::string>& args, const Generator& generate) {
  std::vector<const char*> argv{"tool"};
  for (const auto& a : args) argv.push_back(a.c_str());
  // gtest allows one open capture per stream, so each run has to end both captures below before
  // another run can start them again.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = runTool(tool, int(argv.size()), argv.data(), generate);
  std::string out = testing::internal::GetCapturedStdout();
  return {code, out, testing::internal::GetCapturedStderr()};
}

// Binary mode keeps bytes as they are on disk, zero bytes included. A file that cannot be opened
// reads as an empty string rather than as an error.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ToolCommandLine : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make the folder unique, so tests run side by side in
    // separate processes do not share files. The remove_all() clears anything left under the same
    // name by an earlier run.
    dir = fs::temp_directory_path() / ("mp_tools_common_" + std::to_string(getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "content");
    content = (dir / "content").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  // The second place looked at is where "../escaped.json" lands when resolved from the content
  // folder. Files a test puts straight into dir, such as a description, do not count as written.
  // The content folder must exist, because is_empty() throws on a missing path.
  bool nothingWritten() const { return fs::is_empty(dir / "content") && !fs::exists(dir / "escaped.json"); }

  fs::path dir;
  std::string content;
  // Run with the content folder alone, while `described` is run with a description path ahead of
  // that folder.
  const ToolInfo plain{"plaintool", "makes two files", ""};
  const ToolInfo described{"desctool", "makes files from a description", "tools/x/x.json"};
  // Two files, one in a folder, one binary with a zero byte.
  const Generator two = [](const nlohmann::ordered_json*, Output& out) {
    // "b" comes before "a" on purpose: a writer that sorted its keys would give different text.
    out.json("scenes/a.json", {{"b", 1}, {"a", {1, 2}}});
    // The length has to be given, since building the string from the literal alone would stop at
    // the zero byte and leave just "x".
    out.bytes("textures/b.bin", std::string("x\0y", 3));
  };
};

// Exit code 2 means the command line itself was wrong; a failed check, description or write gives
// 1 in the tests below.
TEST_F(ToolCommandLine, CommandLinesItDoesNotUnderstandExitTwoWithTheUsageAndWriteNothing) {
  struct Case {
    // Picks the tool, because the same words can be right for one and wrong for the other:
    // {"--list"} is refused for `described` here, yet `plain` accepts it in the listing test.
    bool takesDescription;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {false, {}},
      {false, {"a", "b"}},                       // one folder too many
      {false, {"--list", "extra"}},
      {false, {"--list", "--check", "dir"}},
      {false, {"--check"}},                      // nothing to check against
      {false, {"--bogus", "dir"}},
      {false, {"dir", "--out"}},                 // --out without its folder
      {false, {"--list", "--out", "dir"}},
      {true, {"desc.json"}},                     // a description but no folder
      {true, {"--list"}},                        // a list needs the description
  };
  for (const Case& c : cases) {
    // Joins the arguments so that a failure inside the loop names the command line that caused it.
    std::string shown;
    for (auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    ToolRun r = run(c.takesDescription ? described : plain, c.args, two);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
    EXPECT_TRUE(nothingWritten());
  }
}

TEST_F(ToolCommandLine, HelpSaysWhatTheToolMakesAndWhatItsDescriptionIs) {
  ToolRun r = run(described, {"--help"}, two);
  // Help that was asked for is a success and goes to stdout, unlike the usage text of a bad
  // command line, which goes to stderr with code 2.
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("makes files from a description"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DESCRIPTION: tools/x/x.json"), std::string::npos) << r.out;
}

// The steps share one content folder and depend on their order: write, list, check the untouched
// files, then damage them and check again.
TEST_F(ToolCommandLine, WhatItWritesListsAndChecksAreTheSameFiles) {
  ToolRun w = run(plain, {content}, two);
  // Stops here on failure, since the later steps read the files this run should have made.
  ASSERT_EQ(w.code, 0) << w.err;
  EXPECT_EQ(w.out, "plaintool: wrote 2 files under " + content + "\n");
  EXPECT_EQ(slurp(dir / "content/scenes/a.json"), "{\n \"b\": 1,\n \"a\": [\n  1,\n  2\n ]\n}\n") << "keys keep their order";
  EXPECT_EQ(slurp(dir / "content/textures/b.bin"), std::string("x\0y", 3));

  // A tool without a description can list without any folder, and the paths come out relative to
  // the content folder, one to a line.
  ToolRun l = run(plain, {"--list"}, two);
  EXPECT_EQ(l.code, 0);
  EXPECT_EQ(l.out, "scenes/a.json\ntextures/b.bin\n");

  ToolRun fresh = run(plain, {"--check", content}, two);
  EXPECT_EQ(fresh.code, 0) << fresh.err;
  EXPECT_EQ(fresh.err, "");

  // A file beside the tool's is none of its business; one it writes that differs, or is gone, is stale.
  std::ofstream(dir / "content/scenes/hand_made.json") << "{}";
  // A trailing space leaves the JSON value the same, so reporting this file shows that the check
  // compares bytes and not parsed content.
  std::ofstream(dir / "content/scenes/a.json", std::ios::app) << " ";
  fs::remove(dir / "content/textures/b.bin");
  // The flag follows the folder here and precedes it above; both orders must work.
  ToolRun stale = run(plain, {content, "--check"}, two);
  EXPECT_EQ(stale.code, 1);
  EXPECT_NE(stale.err.find((fs::path(content) / "scenes/a.json").string() + " differs"), std::string::npos) << stale.err;
  EXPECT_NE(stale.err.find((fs::path(content) / "textures/b.bin").string() + " is missing"), std::string::npos) << stale.err;
  // Both of the tool's files are stale, one changed and one gone. The hand-made file adds to
  // neither number.
  EXPECT_NE(stale.err.find("2 of 2 files"), std::string::npos) << stale.err;
  EXPECT_EQ(stale.err.find("hand_made"), std::string::npos) << stale.err;
  EXPECT_FALSE(fs::exists(dir / "content/textures/b.bin")) << "a check writes nothing";
}

TEST_F(ToolCommandLine, OutWritesUnderItsFolderInsteadOfTheContentFolder) {
  // The "elsewhere" folder does not exist yet, so the tool has to create it along with the folders
  // below it.
  ToolRun r = run(plain, {content, "--out", (dir / "elsewhere").string()}, two);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "elsewhere/scenes/a.json"));
  EXPECT_TRUE(nothingWritten());
}

TEST_F(ToolCommandLine, ABadDescriptionOrAFaultyGeneratorExitsOneSayingWhereAndWritesNothing) {
  // Lies beside the content folder and not in it, so the description itself does not upset
  // nothingWritten().
  const fs::path desc = dir / "levels.json";
  struct Case {
    const char* what;
    const char* description;  // null: no file
    Generator generate;
    std::string message;
  };
  const Case cases[] = {
      {"a description that is not there", nullptr, two, desc.string() + ": cannot be read"},
      {"a description that is not JSON", "{\"levels\": [", two, desc.string() + ": [json.exception.parse_error"},
      {"a field the generator refuses", "{}",
       [](const nlohmann::ordered_json*, Output& out) {
         // A good file is handed over before the throw. It must not reach the disk, which holds
         // only if writing waits until the generator has finished.
         out.json("scenes/early.json", {});
         throw std::runtime_error("/levels/0/coins: 2.5 is not a whole number");
       },
       desc.string() + ": /levels/0/coins: 2.5 is not a whole number"},
      {"a file that would leave the folder", "{}",
       [](const nlohmann::ordered_json*, Output& out) {
         // Again a good file comes first, so one bad path must hold back the whole set and not
         // just itself.
         out.json("scenes/fine.json", {});
         out.json("../escaped.json", {});
       },
       desc.string() + ": \"../escaped.json\" would be written outside the content folder"},
      {"an absolute file", "{}", [](const nlohmann::ordered_json*, Output& out) { out.json("/tmp/escaped.json", {}); },
       desc.string() + ": \"/tmp/escaped.json\" would be written outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps a case with a null description free of the file an earlier case wrote, wherever it
    // stands in the table.
    fs::remove(desc);
    if (c.description) std::ofstream(desc) << c.description;
    ToolRun r = run(described, {desc.string(), content}, c.generate);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("desctool: " + c.message), std::string::npos) << r.err;
    EXPECT_TRUE(nothingWritten());
    // Listing runs the same generator and so meets the same error; out must stay empty instead of
    // showing the files added before it.
    ToolRun l = run(described, {desc.string(), "--list"}, c.generate);
    EXPECT_EQ(l.code, 1) << "nor is a list of it given";
    EXPECT_EQ(l.out, "");
  }
}

TEST_F(ToolCommandLine, TheGeneratorReadsTheDescriptionsKeysInTheFilesOrder) {
  const fs::path desc = dir / "d.json";
  // The keys are out of alphabetical order on purpose: a plain nlohmann::json sorts them and would
  // give "apple mango zebra ".
  std::ofstream(desc) << R"({"zebra": 1, "apple": 2, "mango": 3})";
  std::string order;
  // Listing is enough to make the generator run, and it needs no content folder. The lambda adds
  // no files, so the exit code also shows that an empty set is accepted.
  ToolRun r = run(described, {desc.string(), "--list"}, [&](const nlohmann::ordered_json* d, Output&) {
    for (auto it = d->begin(); it != d->end(); ++it) order += it.key() + " ";
  });
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(order, "zebra apple mango ");
}

TEST_F(ToolCommandLine, AWarningIsShownAndTheFilesAreStillWritten) {
  ToolRun r = run(plain, {content}, [](const nlohmann::ordered_json*, Output& out) {
    out.warn("plaintool: level 3 is short");
    out.json("scenes/a.json", {});
  });
  // A warning leaves the exit code at 0, so a script sees success; the text on stderr and the mark
  // in the summary are what tell a person.
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("plaintool: level 3 is short"), std::string::npos);
  EXPECT_NE(r.out.find("(with warnings)"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "content/scenes/a.json"));
}

TEST_F(ToolCommandLine, AFileThatCannotBeWrittenExitsOneNamingIt) {
  // A plain file where the tool needs a folder.
  std::ofstream(dir / "content/scenes") << "in the way";
  // The path content/scenes/a.json cannot be created below a regular file. Unlike a folder without
  // write permission, this also stops a test run as root.
  ToolRun r = run(plain, {content}, two);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot write " + (fs::path(content) / "scenes/a.json").string()), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tools
