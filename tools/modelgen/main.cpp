// modelgen: writes the game's model set as binary glTF (.glb) files into
// CONTENT/models and the ground textures into CONTENT/textures (CONTENT is
// content/); --check says which differ (the command line every content tool
// has: tools/common/output.h).

#include "tools/modelgen/model_set.h"

int main(int argc, char** argv) {
  const tools::ToolInfo tool{"modelgen", "writes the game's models and ground textures", ""};
  return tools::runTool(tool, argc, argv, [](const nlohmann::ordered_json*, tools::Output& out) {
    for (auto& [path, bytes] : modelgen::generate()) out.bytes(path, std::move(bytes));
  });
}
