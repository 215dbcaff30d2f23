// uigen CONTENT_DIR: writes the bus menu's generated content under CONTENT_DIR
// (the command line every content tool has: tools/common/output.h).

#include "tools/uigen/uigen.h"

int main(int argc, char** argv) {
  const tools::ToolInfo tool{"uigen", "writes the bus menu's scene, pictures, materials and horns", ""};
  return tools::runTool(tool, argc, argv, [](const nlohmann::ordered_json*, tools::Output& out) {
    for (auto& [path, bytes] : uigen::generate()) out.bytes(path, std::move(bytes));
  });
}
