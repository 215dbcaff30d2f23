// uigen CONTENT_DIR: writes the bus menu's generated content under CONTENT_DIR.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/uigen/uigen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: uigen CONTENT_DIR\n";
    return 2;
  }
  std::filesystem::path root = argv[1];
  for (auto& [path, bytes] : uigen::generate()) {
    std::filesystem::path p = root / path;
    // An output stream does not create missing folders, so they are made first.
    std::filesystem::create_directories(p.parent_path());
    // Binary mode keeps PNG bytes from being altered by newline translation.
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open also ends up here. Files written before the failure stay on disk.
    if (!f) {
      std::cerr << "uigen: cannot write " << p << "\n";
      return 1;
    }
  }
  return 0;
}
