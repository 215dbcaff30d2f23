// The command line: the input is split at NUL bytes into arguments and parsed;
// every result is a run, help or a message with exit code 2.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"motorpool"};
  std::string current;
  for (char c : mp::fuzz::asText(data, size)) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) args.push_back(current);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto r = mp::app::parseOptions(int(args.size()), argv.data());
  if (r.exitCode != -1 && r.exitCode != 0 && r.exitCode != 2) std::abort();
  if (r.exitCode == -1 && r.options.seconds && !(*r.options.seconds > 0 && *r.options.seconds < 1e308)) std::abort();
  return 0;
}
