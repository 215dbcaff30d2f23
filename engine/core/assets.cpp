#include "engine/core/assets.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace mp {

namespace {
std::string& root() {
  static std::string r = "content";
  return r;
}
std::mutex& cacheMutex() {
  static std::mutex m;
  return m;
}
// Weak: an asset lives while something uses it. A scene is built before the
// one it replaces goes, so assets both use are not loaded twice.
std::map<std::pair<std::type_index, std::string>, std::weak_ptr<void>>& cache() {
  static std::map<std::pair<std::type_index, std::string>, std::weak_ptr<void>> c;
  return c;
}
}  // namespace

std::unordered_map<std::type_index, Assets::Loader>& Assets::loaders() {
  static std::unordered_map<std::type_index, Loader> l;
  return l;
}

std::unordered_map<std::type_index, std::function<void(void*)>>& Assets::verifiers() {
  static std::unordered_map<std::type_index, std::function<void(void*)>> v;
  return v;
}

std::unordered_map<std::string, std::type_index>& Assets::folders() {
  static std::unordered_map<std::string, std::type_index> f;
  return f;
}

const std::string& Assets::contentRoot() { return root(); }
void Assets::setContentRoot(std::string r) {
  // "content/" and "content" are one folder: paths join with a single slash.
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  root() = std::move(r);
}

namespace {
/// A loader's message with paths made content-relative and the JSON library's
/// tags ("[json.exception.parse_error.101] ") left out.
std::string relativeMessage(std::string m) {
  const std::string prefix = root() + "/";
  for (size_t p; (p = m.find(prefix)) != std::string::npos;) m.erase(p, prefix.size());
  for (size_t p; (p = m.find("[json.exception.")) != std::string::npos;) {
    size_t end = m.find("] ", p);
    if (end == std::string::npos) break;
    m.erase(p, end + 2 - p);
  }
  return m;
}
}  // namespace

std::shared_ptr<void> Assets::load(std::type_index t, const std::string& path) {
  // Content paths stay inside the content folder.
  if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos)
    throw std::runtime_error("asset path \"" + path + "\" must be relative to the content folder, without \"..\"");
  auto key = std::make_pair(t, path);
  {
    std::lock_guard lock(cacheMutex());
    if (auto it = cache().find(key); it != cache().end())
      if (auto alive = it->second.lock()) return alive;
  }
  const Loader* l = loader(t);
  if (!l) throw std::runtime_error("no loader for the asset type of \"" + path + "\"");
  // Unlocked while loading: a material loads its texture through here too.
  auto p = (*l)(root() + "/" + path);
  if (!p) throw AssetError(root() + "/" + path, "", "did not load");
  std::lock_guard lock(cacheMutex());
  auto& slot = cache()[key];
  if (auto raced = slot.lock()) return raced;  // a load that raced us keeps the first copy
  slot = p;
  return p;

}

AssetError Assets::explain(const std::exception& e, const std::string& path) {
  if (auto* a = dynamic_cast<const AssetError*>(&e))
    return AssetError(relativeMessage(a->file), a->pointer, relativeMessage(a->message));
  std::string m = relativeMessage(e.what());
  // "material \"x\": what" and "x: what" both read as "x: what".
  for (const std::string& lead : {"\"" + path + "\": ", path + ": "})
    if (auto at = m.find(lead); at != std::string::npos) {
      m = m.substr(at + lead.size());
      break;
    }
  return AssetError(path, "", m);
}

void Assets::clearCache() {
  std::lock_guard lock(cacheMutex());
  cache().clear();
}

}  // namespace mp
