#pragma once
// Registers the render components (fields and operations by name), their enums
// and the asset loaders for materials, textures, sprites and meshes.

namespace mp {

void registerRenderTypes();

}  // namespace mp
