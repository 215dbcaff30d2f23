// Hostile content: files that used to crash, loop or load silently are refused
// with the file, the place and the problem, at load and in the content check alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content_check.h"
#include "engine/content/scene_builder.h"
#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace mp {
namespace {

namespace fs = std::filesystem;

/// A component with a field of each number kind.
struct Dial : Behaviour {
  int clicks = 0;
  float level = 0;
  Vec3 offset{0};
  void Reset() { clicks = 0; }
};

class HostileContent : public ::testing::Test {
 protected:
  // Runs once for the whole suite and fills the process-wide registry. The names given here are
  // the ones the JSON cases must use as "type" and as field keys.
  static void SetUpTestSuite() {
    TypeRegistry::global()
        .add<Dial>("Dial")
        .field("clicks", &Dial::clicks)
        .field("level", &Dial::level)
        .field("offset", &Dial::offset)
        .op("Reset", &Dial::Reset);
  }
  void SetUp() override {
    // Each test gets a folder named after itself, emptied first, so a Bad.json left by an earlier
    // run cannot show up in the content check.
    dir_ = fs::path(MP_BINARY_DIR) / "hostile-content" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    Assets::setContentRoot(dir_.string());
  }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir_ / rel).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it.
    std::ofstream(dir_ / rel, std::ios::binary) << text;
  }
  /// The error of loading scenes/Bad.json, "" when it loads; the check must agree.
 public:
  // Runs the same text through two paths, a staged build and checkAllContent, each with its own
  // Engine. The first engine is destroyed at the end of its block, before the second is made.
  std::string loadError(const std::string& text) {
    write("scenes/Bad.json", text);
    std::string message;
    {
      Engine e;
      try {
        StagedScene s = SceneBuilder(e).buildScene("scenes/Bad.json", readContentJson("scenes/Bad.json"));
        // The scene is only staged, never attached, so it is given back here while its engine
        // still exists.
        SceneBuilder(e).discard(s);
      } catch (ContentError& err) {
        message = err.what();
      }
    }
    Engine e;
    auto errors = checkAllContent(e);
    std::string checked;
    for (auto& err : errors)
      if (err.file == "scenes/Bad.json") checked = err.what();
    EXPECT_EQ(checked, message) << "the check and loading refuse the same";
    return message;
  }
  // Depth 1 gives {"objects": [{"name": "n", "children": []}]}. Each object adds two JSON levels,
  // its braces and its children list, on top of the outer two.
  static std::string nested(int depth) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
  }
  fs::path dir_;
};

struct Case {
  const char* what;
  std::string text;
  const char* message;  ///< prefix of the error
};

// A text that loads yields "", which fails against a non-empty prefix.
void expectRefused(HostileContent& t, const std::vector<Case>& cases, std::string (HostileContent::*load)(const std::string&)) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string m = (t.*load)(c.text);
    EXPECT_EQ(m.substr(0, std::string(c.message).size()), c.message) << m;
  }
}

TEST_F(HostileContent, NumbersBeyondADoubleAndDeepNestingAreRefused) {
  const std::vector<Case> cases = {
      {"number beyond a double", R"({"objects": [{"components": [{"type": "Dial", "level": 1e400}]}]})",
       "scenes/Bad.json: /objects/0/components/0/level: number overflow"},
      {"in a list", R"({"objects": [{"position": [0, -1e400, 0]}]})", "scenes/Bad.json: /objects/0/position/1: number overflow"},
      {"objects nested deep", nested(5000), "scenes/Bad.json: "},
      {"objects nested beyond the object limit", nested(kMaxObjectDepth + 1),
       "scenes/Bad.json: /objects/0/children/0/children/0"},
  };
  expectRefused(*this, cases, &HostileContent::loadError);
  // The table compares prefixes only, so the wording is checked here. 5000 objects make 10002 JSON
  // levels and hit the 256 limit, while one object past the object limit stays below it and gets
  // the other message.
  EXPECT_NE(loadError(nested(5000)).find("nested more than 256 levels deep"), std::string::npos);
  EXPECT_NE(loadError(nested(kMaxObjectDepth + 1)).find("objects are nested more than 64 levels deep"), std::string::npos);
  EXPECT_EQ(loadError(nested(kMaxObjectDepth)), "") << "the limit itself loads";
}

}  // namespace
}  // namespace mp
