// The shipped content, run headless by the real executable: what a player (or
// a watcher of the log) sees, line by line.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int code;
  std::string out;
};

RunResult motorpool(const std::string& args) {
  fs::path prefs = fs::temp_directory_path() / ("mp_e2e_" + std::to_string(getpid()) + ".db");
  std::string cmd = std::string(MP_MOTORPOOL_EXE) + " --prefs " + prefs.string() + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int status = pclose(p);
  fs::remove(prefs);
  fs::remove(prefs.string() + "-wal");
  fs::remove(prefs.string() + "-shm");
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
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

}  // namespace
