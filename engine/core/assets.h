#pragma once
// Assets referenced by path from content (materials, textures, meshes, clips).
// Each subsystem registers a loader for its asset type; content resolves paths
// relative to the content folder and caches what it loaded.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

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

/// An asset file that cannot be used: the file (relative to the content folder
/// once it leaves Assets::load), the place in it (a JSON pointer, or "") and what
/// is wrong, in the form of content errors: "materials/x.json: /color: expected ...".
struct AssetError : std::runtime_error {
  std::string file, pointer, message;
  AssetError(std::string f, std::string p, std::string m)
      : std::runtime_error(f + ": " + (p.empty() ? "" : p + ": ") + m),
        file(std::move(f)), pointer(std::move(p)), message(std::move(m)) {}
};

class Assets {
 public:
  /// Loads a file (absolute path) or throws std::runtime_error saying what is wrong.
  using Loader = std::function<std::shared_ptr<void>(const std::string& absolutePath)>;

  template <class T>
  static void registerLoader(std::function<std::shared_ptr<T>(const std::string&)> f) {
    loaders()[std::type_index(typeid(T))] = [f](const std::string& p) { return std::static_pointer_cast<void>(f(p)); };
  }
  /// A deeper check of a loaded asset for the content check (work a load may
  /// leave for first use, such as decoding an image); throws on a fault.
  template <class T>
  static void registerVerifier(std::function<void(T&)> f) {
    verifiers()[std::type_index(typeid(T))] = [f](void* a) { f(*static_cast<T*>(a)); };
  }
  static void verify(std::type_index t, const std::shared_ptr<void>& asset) {
    if (auto it = verifiers().find(t); it != verifiers().end() && asset) it->second(asset.get());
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
  /// A load failure of the asset at `path` as a content-relative AssetError.
  [[nodiscard]] static AssetError explain(const std::exception& e, const std::string& path);

  /// Every file under `folder` of the content folder is an asset of type T; the
  /// content check loads each one with T's loader.
  template <class T>
  static void registerFolder(std::string folder) {
    folders().insert_or_assign(std::move(folder), std::type_index(typeid(T)));
  }
  /// Folders of assets, by folder name.
  static std::unordered_map<std::string, std::type_index>& folders();
  static std::unordered_map<std::type_index, std::function<void(void*)>>& verifiers();

 private:
  static std::unordered_map<std::type_index, Loader>& loaders();
};

}  // namespace mp
