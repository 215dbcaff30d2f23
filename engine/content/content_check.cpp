/*
 * Loads the content folder and collects what goes wrong instead of stopping at the first broken
 * file. Files are sorted into three lists by their top folder and handled in a set order: plain
 * assets, then templates, then scenes, so a broken file is met on its own before the files that
 * refer to it. Scenes are built staged and discarded, never attached. The template and asset
 * caches are shared between the passes and emptied at the end.
 */
#include "engine/content/content_check.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/scene_builder.h"
#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace mp {

namespace {

namespace fs = std::filesystem;

/// True when `what` is `earlier` or a reference that reports it again
/// ("scenes/a.json: /objects/0/template: in templates/b.json: ...").
bool repeats(const std::string& what, const std::string& earlier) {
  if (what == earlier) return true;
  return what.size() > earlier.size() && what.ends_with(earlier) &&
         (what.compare(what.size() - earlier.size() - 2, 2, ": ") == 0 ||
          what.compare(what.size() - earlier.size() - 3, 3, " in") == 0 ||
          what.compare(what.size() - earlier.size() - 4, 4, ": in") == 0);
}

}  // namespace

std::vector<ContentError> checkAllContent(Engine& e) {
  std::vector<ContentError> errors;
  // A match needs the earlier message to be the ending of the later one, so the order of the
  // passes decides which of the two is kept.
  auto report = [&](const ContentError& err) {
    // One message per problem: a broken file reported again through a reference is left out.
    for (auto& x : errors)
      if (repeats(err.what(), x.what())) return;
    errors.push_back(err);
  };
  std::error_code ec;
  const fs::path root = Assets::contentRoot();
  if (!fs::is_directory(root, ec)) {
    errors.emplace_back(root.string(), "", "no such content folder");
    return errors;
  }

  // Every file under the content folder, in a stable order.
  std::vector<std::string> scenes, templates, others;
  // The error_code overloads end the walk on a failure instead of throwing, and what was found up
  // to then is still checked.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".")) {
      // Stops the walk from going down into a hidden folder; `continue` alone would skip just the
      // folder's own entry.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;  // editor and version-control files
    }
    if (it->is_directory(ec)) continue;
    const std::string rel = fs::relative(it->path(), root, ec).generic_string();
    if (rel.starts_with("scenes/")) scenes.push_back(rel);
    else if (rel.starts_with("templates/")) templates.push_back(rel);
    else others.push_back(rel);
  }
  if (ec) errors.emplace_back(root.string(), "", "cannot be read to the end: " + ec.message());
  std::sort(scenes.begin(), scenes.end());
  std::sort(templates.begin(), templates.end());
  std::sort(others.begin(), others.end());
  if (scenes.empty()) errors.emplace_back("scenes/", "", "no scenes in the content folder " + root.string());

  // Assets first, so a scene that uses a broken one does not report it twice.
  Assets::clearCache();
  for (auto& rel : others) {
    const auto slash = rel.find('/');
    // The first path part picks the kind of asset: "sounds/horn.wav" looks up "sounds". A file
    // lying directly in the content folder has no such part and is handled as an unknown kind.
    const auto kind = slash == std::string::npos ? Assets::folders().end() : Assets::folders().find(rel.substr(0, slash));
    if (kind == Assets::folders().end()) {
      Log::warnf("content check: {} is not checked: no kind of asset is known for its folder", rel);
      continue;
    }
    try {
      Assets::verify(kind->second, Assets::load(kind->second, rel));
    } catch (std::exception& err) {
      AssetError a = Assets::explain(err, rel);
      report(ContentError(a.file, a.pointer, a.message));
    }
  }
  for (auto& t : templates) {
    if (!t.ends_with(".json")) {
      report(ContentError(t, "", "not a template file (.json)"));
      continue;
    }
    try {
      (void)TemplateCache::get(e, t);
    } catch (ContentError& err) {
      report(err);
    }
  }
  for (auto& path : scenes) {
    if (!path.ends_with(".json")) {
      report(ContentError(path, "", "not a scene file (.json)"));
      continue;
    }
    try {
      // The parsed file is a temporary that ends with this statement, which suits the overload
      // used here: it keeps no plan pointing into it.
      StagedScene s = SceneBuilder(e).buildScene(path, readContentJson(path));
      SceneBuilder(e).discard(s);
    } catch (ContentError& err) {
      report(err);
    }
  }
  TemplateCache::clear(e);
  Assets::clearCache();
  return errors;
}

}  // namespace mp
