#pragma once
// Assets referenced by path from content (materials, textures, meshes, clips).
// Each subsystem registers a loader for its asset type; content resolves paths
// relative to the content folder and caches what it loaded.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace mp {

/// A typed asset reference: the content path and the loaded asset.
template <class T>
struct AssetRef {
  std::string path;
  std::shared_ptr<T> ptr;
  T* get() const { return ptr.get(); }
  T* operator->() const { return ptr.get(); }
  explicit operator bool() const { return bool(ptr); }
};

class Assets {
 public:
  /// Loads a file (absolute path) or throws std::runtime_error saying what is wrong.
  using Loader = std::function<std::shared_ptr<void>(const std::string& absolutePath)>;

  template <class T>
  static void registerLoader(std::function<std::shared_ptr<T>(const std::string&)> f) {
    loaders()[std::type_index(typeid(T))] = [f](const std::string& p) { return std::static_pointer_cast<void>(f(p)); };
  }
  static const Loader* loader(std::type_index t) {
    auto it = loaders().find(t);
    return it == loaders().end() ? nullptr : &it->second;
  }
  /// Folder that asset and content paths are relative to.
  static const std::string& contentRoot();
  static void setContentRoot(std::string root);
  /// Loads (cached by type and path) an asset of a registered type; throws on failure.
  static std::shared_ptr<void> load(std::type_index t, const std::string& path);
  template <class T>
  static std::shared_ptr<T> load(const std::string& path) {
    return std::static_pointer_cast<T>(load(std::type_index(typeid(T)), path));
  }
  static void clearCache();

 private:
  static std::unordered_map<std::type_index, Loader>& loaders();
};

}  // namespace mp
