// modelgen: writes the game's model set as binary glTF (.glb) files.
//   modelgen CONTENT          write the models into CONTENT/models and the ground
//                             textures into CONTENT/textures (CONTENT is content/)
//   modelgen --check CONTENT  exit 1 when a file differs from what would be written

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/modelgen/model_set.h"

int main(int argc, char** argv) {
  bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: modelgen [--check] CONTENT_DIR\n");
    return 2;
  }
  std::filesystem::path root = argv[argc - 1];
  std::error_code ec;
  int differ = 0;
  std::vector<std::pair<std::filesystem::path, modelgen::GeneratedFile>> all;
  for (auto& f : modelgen::generateFiles()) all.push_back({root / "models", f});
  for (auto& f : modelgen::generateTextures()) all.push_back({root / "textures", f});
  for (const auto& [dir, f] : all) {
    if (!check) std::filesystem::create_directories(dir, ec);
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
