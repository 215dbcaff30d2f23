#pragma once
// Textures that other assets name (a material's main texture, a terrain's
// height map), loaded by content path with their own cache. Assets::load runs
// loaders under its cache lock, so a loader must not call it again.

#include <memory>
#include <string>

#include "engine/render/texture.h"

namespace mp::detail {

/// Loads `relativePath` under the content folder (no absolute paths, no "..");
/// throws std::runtime_error saying what is wrong.
std::shared_ptr<Texture> loadContentTexture(const std::string& relativePath);

}  // namespace mp::detail
