/*
 * Loads textures by content path and shares each while someone holds it: the cache keeps weak
 * pointers, so an expired entry loads again. The lock spans the load, making a second caller wait.
 */
#include "engine/render/content_texture.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "engine/core/assets.h"

namespace mp::detail {

std::shared_ptr<Texture> loadContentTexture(const std::string& rel) {
  if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos)
    throw std::runtime_error("texture path \"" + rel + "\" must be relative to the content folder, without \"..\"");
  static std::mutex m;
  static std::map<std::string, std::weak_ptr<Texture>> cache;
  std::string full = Assets::contentRoot() + "/" + rel;
  std::lock_guard lock(m);
  if (auto t = cache[full].lock()) return t;
  auto t = Texture::load(full);
  cache[full] = t;
  return t;
}

}  // namespace mp::detail
