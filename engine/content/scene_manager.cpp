/*
 * Turns scene names into running scenes through two routes that meet in one build step. A direct
 * load parses on the calling thread, or reuses the last parse or a prefetched one while the file's
 * path, write time and size still match. A background load parses afresh on a worker and is picked
 * up by the per-frame poll. Both then build the scene staged and queue a callback that attaches
 * it, so an error before that point only logs. The prefetched parse sits at file level, outside
 * the manager, so it can be started before a manager exists.
 */
#include "engine/content/scene_manager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/content/scene_builder.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace mp {

namespace {
SceneManager* gInstance = nullptr;

/// A parse started ahead of its load, taken by the first load of that file as it stands.
struct Prefetched {
  std::string path;
  std::filesystem::file_time_type written{};
  std::uintmax_t size = 0;
  std::future<std::shared_ptr<const Json>> doc;
} gPrefetched;

// Returns false if either query fails, and the outputs are then not to be used. The error_code
// overloads keep a missing file from throwing.
bool fileStamp(const std::string& path, std::filesystem::file_time_type& written, std::uintmax_t& size) {
  std::error_code ec;
  written = std::filesystem::last_write_time(path, ec);
  if (!ec) size = std::filesystem::file_size(path, ec);
  return !ec;
}
}

struct SceneManager::Pending {
  std::string name;
  std::future<std::shared_ptr<Json>> parsed;
  std::shared_ptr<SceneLoad> op;
};

SceneManager::SceneManager() { gInstance = this; }
SceneManager::~SceneManager() {
  // A parse still running is waited for here, so no worker outlives the manager.
  for (auto& p : background_)
    if (p->parsed.valid()) p->parsed.wait();
  // A newer manager may have taken the pointer over, in which case it stays.
  if (gInstance == this) gInstance = nullptr;
}

SceneManager* SceneManager::instance() { return gInstance; }

bool SceneManager::sceneExists(const std::string& name) {
  // Keeps the path directly inside the scenes folder; a name such as "a..b" is refused too.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(Assets::contentRoot() + "/" + scenePath(name), ec);
}

std::vector<std::string> SceneManager::sceneNames() {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(Assets::contentRoot() + "/scenes", ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") out.push_back(entry.path().stem().string());
  // Directory iteration has no defined order.
  std::sort(out.begin(), out.end());
  return out;
}

const std::string& SceneManager::activeSceneName() const { return Engine::current().activeSceneName(); }

bool SceneManager::switchTo(const std::string& name, std::shared_ptr<const Json> parsed, std::shared_ptr<SceneLoad> op) {
  Engine& e = Engine::current();
  // Build staged now, so an error leaves the running scene untouched.
  StagedScene staged;
  try {
    // A plan points into the parse it was made from, so it is used only when this is that very
    // document. The first such build fills the plan and later ones follow it. Background parses
    // are never stored there and take the plain build.
    if (parsed == lastParsed_.doc) staged = SceneBuilder(e).buildScene(scenePath(name), *parsed, lastParsed_.plan);
    else staged = SceneBuilder(e).buildScene(scenePath(name), *parsed);
  } catch (ContentError& err) {
    Log::errorf("scene \"{}\" not loaded: {}", name, err.what());
    // The failure flag is set before done, so a poller that sees done also sees the right outcome.
    if (op) op->failed = true, op->done = true;
    return false;
  }
  // Attaching needs a mutable scene, which a by-value capture in the const lambda below would not
  // give.
  auto holder = std::make_shared<StagedScene>(std::move(staged));
  e.requestSceneSwitch(name, [holder, op](Engine& eng) {
    SceneBuilder(eng).attach(*holder);
    if (op) op->progress = 1, op->done = true;
    return true;
  });
  return true;
}

bool SceneManager::loadScene(const std::string& name) {
  if (!sceneExists(name)) {
    Log::errorf("no scene named \"{}\"", name);
    return false;
  }
  std::shared_ptr<const Json> doc;
  try {
    doc = parseScene(name);
  } catch (ContentError& err) {
    Log::errorf("scene \"{}\" not loaded: {}", name, err.what());
    return false;
  }
  return switchTo(name, doc, nullptr);
}

void SceneManager::prefetch(const std::string& name) {
  if (!sceneExists(name)) return;
  std::string rel = scenePath(name);
  Prefetched p;
  p.path = Assets::contentRoot() + "/" + rel;
  // Stamped before reading: if the file changes afterwards, the stamps differ at load and this
  // parse is passed over.
  if (!fileStamp(p.path, p.written, p.size)) return;
  try {
    p.doc = std::async(std::launch::async, [rel] { return std::make_shared<const Json>(readContentJson(rel)); });
  } catch (const std::system_error&) {
    return;  // no thread to spare: the load parses it itself
  }
  gPrefetched = std::move(p);
}

std::shared_ptr<const Json> SceneManager::parseScene(const std::string& name) {
  std::string rel = scenePath(name);
  std::string path = Assets::contentRoot() + "/" + rel;
  std::filesystem::file_time_type written{};
  std::uintmax_t size = 0;
  const bool stamped = fileStamp(path, written, size);
  if (stamped && lastParsed_.doc && lastParsed_.path == path && lastParsed_.written == written && lastParsed_.size == size)
    return lastParsed_.doc;
  std::shared_ptr<const Json> doc;
  if (gPrefetched.doc.valid() && stamped && gPrefetched.path == path && gPrefetched.written == written &&
      gPrefetched.size == size) {
    // Moving the future out leaves the stored one invalid, so a prefetch is used once, even if it
    // throws.
    auto ahead = std::move(gPrefetched.doc);
    doc = ahead.get();  // a content error thrown there comes out here
  } else {
    doc = std::make_shared<const Json>(readContentJson(rel));
  }
  // Without a stamp a later change could not be noticed, so nothing is kept. A new document starts
  // with no plan, as the old plan points into the old parse.
  if (!stamped) lastParsed_ = {};
  else lastParsed_ = {path, written, size, doc, nullptr};
  return doc;
}

std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(const std::string& name) {
  auto op = std::make_shared<SceneLoad>();
  op->name = name;
  if (!sceneExists(name)) {
    Log::errorf("no scene named \"{}\"", name);
    op->failed = true;
    op->done = true;
    return op;
  }
  auto p = std::make_unique<Pending>();
  p->name = name;
  p->op = op;
  std::string path = scenePath(name);
  // The worker captures only the path and the shared progress object, not the manager. Progress
  // stops at 0.9 until the scene is attached.
  p->parsed = std::async(std::launch::async, [path, op]() -> std::shared_ptr<Json> {
    try {
      auto doc = std::make_shared<Json>(readContentJson(path));
      op->progress = 0.9f;
      return doc;
    } catch (ContentError& err) {
      Log::errorf("scene not loaded: {}", err.what());
      return nullptr;
    }
  });
  background_.push_back(std::move(p));
  return op;
}

bool SceneManager::reloadScene() { return loadScene(Engine::current().activeSceneName()); }

void SceneManager::frameEnd(Engine& e) {
  // Finished background parses are built now and switch in next frame. Headless
  // runs wait for the parse, so a replay switches scenes at the same frame every time.
  for (size_t i = 0; i < background_.size();) {
    auto& p = background_[i];
    if (e.headless()) p->parsed.wait();
    if (p->parsed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++i;
      continue;
    }
    auto doc = p->parsed.get();
    if (doc) switchTo(p->name, doc, p->op);
    else p->op->failed = true, p->op->done = true;
    // Erased last, because p refers to this element.
    background_.erase(background_.begin() + long(i));
  }
}

bool Scenes::load(const std::string& name) { return gInstance ? gInstance->loadScene(name) : false; }
std::shared_ptr<SceneLoad> Scenes::loadAsync(const std::string& name) {
  if (gInstance) return gInstance->loadSceneAsync(name);
  // With no manager the caller still gets an object to poll, already finished as failed, rather
  // than null.
  auto op = std::make_shared<SceneLoad>();
  op->failed = true;
  op->done = true;
  return op;
}
bool Scenes::reload() { return gInstance ? gInstance->reloadScene() : false; }
std::string Scenes::activeName() { return Engine::current().activeSceneName(); }

}  // namespace mp
