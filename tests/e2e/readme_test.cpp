// The README's replay example, run as a newcomer would type it: its command
// from the repository's root, and the replay file it names, which the README
// shows in full.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/process_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(MP_E2E_DIR).parent_path().parent_path();

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The README's fenced blocks, each as its text.
std::vector<std::string> fencedBlocks(const std::string& text) {
  std::vector<std::string> blocks;
  std::istringstream in(text);
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.starts_with("```")) {
      if (inside) blocks.push_back(block);
      inside = !inside;
      block.clear();
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

TEST(Readme, TheReplayExampleRunsAsWrittenAndIsTheFileItNames) {
  const auto blocks = fencedBlocks(readFile(kSource / "README.md"));
  const std::string exe = "build/app/motorpool ";
  size_t at = blocks.size();
  for (size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].starts_with(exe) && blocks[i].find("--replay ") != std::string::npos) at = i;
  ASSERT_LT(at + 1, blocks.size()) << "a block with the command, then one with the replay";
  const std::string command = blocks[at].substr(0, blocks[at].find('\n'));
  std::string replayPath = command.substr(command.find("--replay ") + 9);
  replayPath = replayPath.substr(0, replayPath.find(' '));
  EXPECT_EQ(blocks[at + 1], readFile(kSource / replayPath)) << "the README shows " << replayPath << " as it is";

  // A fresh player's store, as on a newcomer's machine.
  const fs::path home = fs::temp_directory_path() / ("mp_readme_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  auto r = mp::test::runCommand("cd " + kSource.string() + " && XDG_DATA_HOME=" + home.string() + " " +
                                MP_MOTORPOOL_EXE + " " + command.substr(exe.size()));
  fs::remove_all(home);
  EXPECT_EQ(r.code, 0) << command << "\n" << r.err;
  EXPECT_EQ(r.out, "Parking Mode city normal False 0\nGame Win\n") << r.err;
}

}  // namespace
