#pragma once
// Builds scene objects from content files.
//
// A scene file:   {"objects": [OBJECT, ...], "settings": {...}}
// A template file: {"object": OBJECT}
// OBJECT: {"id", "name", "tag", "layer", "active", "position", "rotation", "scale",
//          "components": [{"type": "Name", FIELD: VALUE, ...}], "children": [OBJECT, ...]}
// or a template instance: {"template": "templates/x.json", "id", "name", "tag", "layer",
//          "active", "position", "rotation", "scale", "fields": {"Type": {FIELD: VALUE}},
//          "children": [...]}
// References are {"ref": "id"} to an id in the same file. Objects are built
// staged and all fields loaded before anything joins the scene: a file with an
// error builds nothing.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/content_error.h"

namespace mp {

class Engine;
class SceneObject;
using Json = nlohmann::json;

/// Deepest nesting of objects (children of children ...) in one file.
inline constexpr int kMaxObjectDepth = 64;

/// Reads and parses a JSON file under the content folder; ContentError on failure.
[[nodiscard]] Json readContentJson(const std::string& relativePath);

/// Scene-level settings ("fog", "sky", ...) handled by the subsystem that owns
/// them: the handler checks the value (throwing FieldError) and returns what
/// applies it once the scene is switched in.
class SceneSettings {
 public:
  using Handler = std::function<std::function<void()>(const Json& value)>;
  static void registerHandler(const std::string& key, Handler h);
  static const Handler* handler(const std::string& key);
};

/// A built, staged scene: roots ready to attach and the settings to apply.
struct StagedScene {
  std::vector<SceneObject*> roots;
  std::vector<std::function<void()>> settings;
};

/// What a successful build read from a parsed scene file, so that the same
/// parse builds again without reading its keys, types and placements anew.
/// It points into that parse: keep the two together.
struct ScenePlan;

class SceneBuilder {
 public:
  explicit SceneBuilder(Engine& e) : engine_(e) {}
  /// Builds a parsed scene file; on error discards what it made and throws.
  [[nodiscard]] StagedScene buildScene(const std::string& file, const Json& doc);
  /// The same, following `plan` when it was made from `doc`; else building as
  /// above and, on success, leaving in `plan` what this build read.
  [[nodiscard]] StagedScene buildScene(const std::string& file, const Json& doc, std::shared_ptr<ScenePlan>& plan);
  /// Attaches a staged scene to the running one and applies its settings.
  void attach(StagedScene& s);
  void discard(StagedScene& s);

 private:
  StagedScene build(const std::string& file, const Json& doc, std::shared_ptr<ScenePlan>& plan, bool keep);
  Engine& engine_;
};

/// Loaded templates, by path; they outlive scenes.
class TemplateCache {
 public:
  /// The root of the template at `path`, building it on first use.
  static SceneObject* get(Engine& e, const std::string& path);
  static void clear(Engine& e);
};

}  // namespace mp
