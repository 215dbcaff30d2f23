#pragma once
// Runs a shell command for a test and collects its exit code, standard output
// and standard error.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace mp::test {

struct ProcessRun {
  int code;  ///< exit code, -1 when it did not exit normally
  std::string out, err;
};

inline ProcessRun runCommand(const std::string& command) {
  // Tests run in parallel: each run has its own file for standard error.
  static int runs = 0;
  namespace fs = std::filesystem;
  fs::path errPath = fs::temp_directory_path() /
                     ("mp_test_err_" + std::to_string(getpid()) + "_" + std::to_string(++runs) + ".txt");
  std::string cmd = command + " 2>" + errPath.string();
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int status = pclose(p);
  std::ifstream f(errPath);
  std::string err((std::istreambuf_iterator<char>(f)), {});
  fs::remove(errPath);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, err};
}

}  // namespace mp::test
