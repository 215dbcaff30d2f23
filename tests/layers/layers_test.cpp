// Dependencies point down only: app -> game -> kits -> engine, and inside
// game/ the two games build on what they share and never on each other.
// Read from the sources' includes, so an upward include fails here before it
// becomes a link error or a cycle.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rule {
  const char* folder;                  ///< sources under it...
  std::vector<const char*> forbidden;  ///< ...include nothing under these
};

const Rule kRules[] = {
    {"engine", {"kits/", "game/", "app/", "tools/"}},
    {"kits", {"game/", "app/", "tools/"}},
    {"game", {"app/", "tools/"}},
    // what both games use knows neither game
    {"game/shared", {"game/bus/", "game/truck/", "game/run_state/"}},
    {"game/bus", {"game/truck/", "game/run_state/"}},
    {"game/truck", {"game/bus/", "game/run_state/"}},
};

TEST(Layers, NoSourceIncludesAFolderAboveIt) {
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  int read = 0;
  for (const Rule& rule : kRules) {
    const fs::path root = fs::path(MP_SOURCE_DIR) / rule.folder;
    if (!fs::exists(root)) continue;  // the games' own folders exist once the games are split
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const auto ext = e.path().extension();
      if (ext != ".h" && ext != ".cpp") continue;
      ++read;
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        for (const char* up : rule.forbidden)
          EXPECT_FALSE(std::string(m[1]).starts_with(up))
              << fs::relative(e.path(), MP_SOURCE_DIR).string() << ":" << n << " includes " << m[1] << ", above "
              << rule.folder << "/";
      }
    }
  }
  EXPECT_GT(read, 100) << "the sources were not found under " << MP_SOURCE_DIR;
}

}  // namespace
