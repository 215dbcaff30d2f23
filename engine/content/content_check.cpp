#include "engine/content/content_check.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/scene_builder.h"
#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"

namespace mp {

std::vector<ContentError> checkAllContent(Engine& e) {
  std::vector<ContentError> errors;
  namespace fs = std::filesystem;
  std::vector<std::string> templates;
  std::error_code ec;
  fs::path root = Assets::contentRoot();
  if (fs::is_directory(root / "templates", ec))
    for (auto& entry : fs::recursive_directory_iterator(root / "templates", ec))
      if (entry.is_regular_file() && entry.path().extension() == ".json")
        templates.push_back(fs::relative(entry.path(), root).string());
  std::sort(templates.begin(), templates.end());
  for (auto& t : templates) {
    try {
      (void)TemplateCache::get(e, t);
    } catch (ContentError& err) {
      errors.push_back(err);
    }
  }
  for (auto& name : SceneManager::sceneNames()) {
    std::string path = SceneManager::scenePath(name);
    try {
      StagedScene s = SceneBuilder(e).buildScene(path, readContentJson(path));
      SceneBuilder(e).discard(s);
    } catch (ContentError& err) {
      // a broken template shows once, under its own file
      bool seen = std::any_of(errors.begin(), errors.end(), [&](auto& x) { return std::string(x.what()) == err.what(); });
      if (!seen) errors.push_back(err);
    }
  }
  TemplateCache::clear(e);
  return errors;
}

}  // namespace mp
