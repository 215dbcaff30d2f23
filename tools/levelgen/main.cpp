// levelgen: the bus levels' content from their description (levelgen.h).
//
//   levelgen DESCRIPTION CONTENT_DIR            writes the files into CONTENT_DIR
//   levelgen DESCRIPTION CONTENT_DIR --out DIR  writes them under DIR instead (tests compare)
//   levelgen DESCRIPTION --list | --check CONTENT_DIR  (tools/common/output.h)

#include "tools/levelgen/levelgen.h"

int main(int argc, char** argv) {
  const tools::ToolInfo tool{"levelgen",
                             "reads the level description and writes the bus level scenes, templates, materials, meshes and textures",
                             "tools/levelgen/levels/bus_levels.json"};
  return tools::runTool(tool, argc, argv, [](const levelgen::ordered* desc, tools::Output& out) {
    levelgen::generate(levelgen::Json(*desc), out);
  });
}
