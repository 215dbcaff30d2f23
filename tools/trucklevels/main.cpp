// trucklevels: expands the truck game's compact description (truck_levels.json)
// into content: the level scene "MainLevel" and its night twin, the truck
// templates, their materials, the terrain meshes and height maps, each level's
// merged fences and rocks (read from content/models), the HUD sprites. Every
// file it writes is committed; a test runs it again and compares, so the
// description and the content never drift apart.
//
//   trucklevels DESCRIPTION CONTENT_DIR      writes the files
//   trucklevels DESCRIPTION --list           names the files it writes
//   trucklevels DESCRIPTION --check CONTENT_DIR  says which of them differ
// (the command line every content tool has: tools/common/output.h).
//
// Deterministic: the scatter of trees and rocks and the hills come from a
// seeded generator of the tool's own, never from the clock.

#include "tools/trucklevels/trucklevels.h"

int main(int argc, char** argv) {
  const tools::ToolInfo tool{"trucklevels",
                             "expands the truck levels and trucks into their scenes, templates, materials, terrains and sprites",
                             "tools/trucklevels/truck_levels.json"};
  return tools::runTool(
      tool, argc, argv, [](const trucklevels::Json* desc, trucklevels::Out& out) { trucklevels::generate(*desc, out); },
      tools::JsonLayout::ValueArraysInline);
}
