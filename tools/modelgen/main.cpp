// modelgen: writes the game's model set as glTF files.
//   modelgen OUTDIR          write every model into OUTDIR (content/models)
//   modelgen --check OUTDIR  exit 1 when a file in OUTDIR differs from what would be written

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/modelgen/model_set.h"

int main(int argc, char** argv) {
  bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: modelgen [--check] OUTDIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[argc - 1];
  std::error_code ec;
  if (!check) std::filesystem::create_directories(dir, ec);
  int differ = 0;
  for (const auto& f : modelgen::generateFiles()) {
    auto path = dir / f.name;
    if (check) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream have;
      have << in.rdbuf();
      if (!in || have.str() != f.text) {
        std::fprintf(stderr, "modelgen: %s is not what the tool writes\n", path.c_str());
        ++differ;
      }
      continue;
    }
    std::ofstream out(path, std::ios::binary);
    out << f.text;
    if (!out) {
      std::fprintf(stderr, "modelgen: %s cannot be written\n", path.c_str());
      return 1;
    }
  }
  return differ ? 1 : 0;
}
