#pragma once
// Loads scenes by name: content/scenes/<name>.json. Immediately (switched in at
// the start of the next frame) or in the background (read and parsed on a
// worker thread, built and switched in when ready). A scene with an error is
// never switched in: the running scene keeps running and the error is logged.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/content_error.h"
#include "engine/core/system.h"

namespace mp {

class Engine;
struct ScenePlan;

/// Progress of a background load, for loading panels.
struct SceneLoad {
  std::string name;
  std::atomic<bool> done{false};    ///< switched in (or failed)
  std::atomic<bool> failed{false};
  std::atomic<float> progress{0};   ///< 0..1
};

class SceneManager : public System {
 public:
  SceneManager();
  ~SceneManager() override;

  /// Switches to `name` at the start of the next frame. False (and an error
  /// logged) when the scene does not exist or does not parse.
  bool loadScene(const std::string& name);
  /// Starts a background load; the scene switches in when it is ready.
  std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name);
  bool reloadScene();
  const std::string& activeSceneName() const;

  /// Starts reading and parsing scene `name` on a worker thread, so that the
  /// next load of it (a run's first scene, while its window opens) finds the
  /// parse done or under way. Errors surface at that load, as without it.
  static void prefetch(const std::string& name);

  static bool sceneExists(const std::string& name);
  /// Every scene in the content folder, by name, sorted.
  static std::vector<std::string> sceneNames();
  static std::string scenePath(const std::string& name) { return "scenes/" + name + ".json"; }

  /// The newest scene manager, or nullptr (game code uses the statics below).
  static SceneManager* instance();

  void frameEnd(Engine& e) override;

 private:
  struct Pending;
  bool switchTo(const std::string& name, std::shared_ptr<const nlohmann::json> parsed, std::shared_ptr<SceneLoad> op);
  std::shared_ptr<const nlohmann::json> parseScene(const std::string& name);
  std::vector<std::unique_ptr<Pending>> background_;
  // The last scene file parsed, kept while the file is unchanged: levels reload
  // their own scene (restart, next level) and its parse is most of a load.
  struct Parsed {
    std::string path;
    std::filesystem::file_time_type written{};
    std::uintmax_t size = 0;
    std::shared_ptr<const nlohmann::json> doc;
    std::shared_ptr<ScenePlan> plan;  ///< how doc built last time
  } lastParsed_;
};

/// Static conveniences for game code.
class Scenes {
 public:
  static bool load(const std::string& name);
  static std::shared_ptr<SceneLoad> loadAsync(const std::string& name);
  static bool reload();
  static std::string activeName();
};

}  // namespace mp
